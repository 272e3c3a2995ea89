// Copying the installation's files: a file, or a folder with its contents, into the
// target folder, each file under a temporary name first and renamed into place.
#pragma once
#include <functional>

// What InstallCopy returns when proceed asked it to stop.
constexpr int COPY_STOPPED = -1;

// Copies source (a file, or a folder with everything in it) to relativeName under
// targetDirectory, parts of relativeName separated by "\" or "/", making the folders on
// the way. An existing file is replaced; a folder keeps what it holds besides. Nothing is
// written through a symbolic link under the target: a link on the way fails the copy, one
// in a copied folder is copied as a link. proceed is asked between blocks and files;
// false stops the copy, which then removes the file it was writing. Returns 0, the errno
// value of the first failure, or COPY_STOPPED.
int InstallCopy(const char* source, const char* targetDirectory, const char* relativeName,
                const std::function<bool()>& proceed);
