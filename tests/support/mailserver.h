// A mail server on 127.0.0.1 for the tests of the mail the browser sends: the script beside
// this file, started for the lifetime of the object, keeps each mail it takes in a folder.
#pragma once
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "support/filetext.h"
#include "support/pump.h"

namespace testsupport {

class MailServer {
 public:
  // Waits for the server to listen; port stays 0 when it did not start.
  explicit MailServer(const std::string& folder) : folder_(folder) {
    std::string here = __FILE__;
    std::string script = here.substr(0, here.rfind('/')) + "/smtp-server.py";
    pid_ = fork();
    if (pid_ == 0) {
      execl(script.c_str(), script.c_str(), folder.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    if (pumpUntil([&] { return g_file_test((folder + "/port").c_str(), G_FILE_TEST_EXISTS); }, 10000))
      port = atoi(readFile(folder + "/port").c_str());
  }
  ~MailServer() {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  MailServer(const MailServer&) = delete;
  MailServer& operator=(const MailServer&) = delete;
  // The n-th mail taken (from 1) as the server received it, its envelope first; "<missing>"
  // while there is none.
  std::string mail(int n) const { return readFile(folder_ + "/mail-" + std::to_string(n) + ".eml"); }
  int port = 0;

 private:
  std::string folder_;
  pid_t pid_;
};

}  // namespace testsupport
