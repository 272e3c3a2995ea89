// Between Korvid processes of one user: named shared blocks of 4096 bytes and messages
// sent to a window of another process through that process's message port.
#pragma once
#include <cstdint>
#include <string>
#include "platform/pmtypes.h"

namespace pm {

// A block: the creator's value at offset 0, the owning process (id and start time) in the
// reserved bytes at 4, the data length at 16 and the data at 32.
constexpr uint32_t shareBlockBytes = 4096;
constexpr uint32_t shareDataBytes = 4064;
// How long a sender waits for the other process to handle its message.
constexpr uint32_t remoteSendLimitMs = 10000;
// How long the message port waits for a connection to deliver its message before it drops
// it, so that a stuck client does not hold a connection for ever.
constexpr uint32_t portRequestLimitMs = 3000;
// Connections the port keeps waiting for their message at once; further ones are closed at
// once, so that a flood of silent connections cannot use up the process's descriptors.
constexpr int portWaitingLimit = 32;

// The shared-memory object of a block: "/" + name + "." + the user id. Empty for a name
// that cannot be one (empty, holding "/", or too long).
std::string shareObjectName(const char* name);

enum class ShareOpen { created, found, failed };
// Looks the block up, or creates it with value stored at offset 0 and this process as its
// owner. A block whose owner has ended is taken over as if it had been created. *found
// gets the stored value when the block was found. A block that another user made, or that
// is not of the block's size, is never read. The owner's message port is opened first.
ShareOpen shareCreate(const char* name, uint32_t value, uint32_t* found);
// Copies the data (its stored length, at most size bytes) and the value, and gives the
// stored length; false when there is no block of ours of that name. length and data may
// be null.
bool shareRead(const char* name, uint32_t* value, void* data, uint32_t size, uint32_t* length);
// Stores length bytes of data (at most shareDataBytes; a longer text is cut and keeps a
// terminating zero) and their length; false when there is no block of ours.
bool shareWrite(const char* name, const void* data, uint32_t length, uint32_t* value);

// Opens this process's message port (main context; idempotent). A port lives in a
// directory only this user may open and answers only peers of this user, each with one
// message of a request's size delivered within portRequestLimitMs.
bool openMessagePort();
// The port of a process; empty when the port directory is unusable.
std::string messagePortPath(int32_t pid);
// Sends msg to window hwnd of process pid and waits at most limitMs for the result, which
// the other process's main thread produced with sendMsg. mp1 and mp2 travel as numbers,
// so they must not be pointers. False when the process does not answer in time or has no
// such window. A send to this very process is a plain sendMsg.
bool sendRemoteMsg(int32_t pid, HWND hwnd, uint32_t msg, MPARAM mp1, MPARAM mp2,
                   MRESULT* result, uint32_t limitMs = remoteSendLimitMs);
// The same through a port's path. Allocates nothing, so a forked child may call it.
bool sendMsgToPort(const char* path, HWND hwnd, uint32_t msg, MPARAM mp1, MPARAM mp2,
                   MRESULT* result, uint32_t limitMs);
// Sends msg to the window stored in a block, in the block's owner process; false when
// there is no block, its owner has ended or does not answer.
bool shareSend(const char* name, uint32_t msg, MPARAM mp1, MPARAM mp2, MRESULT* result,
               uint32_t limitMs = remoteSendLimitMs);

}  // namespace pm
