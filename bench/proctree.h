// The resident memory of a process and of every process it started, read from /proc.
#pragma once

#include <string>
#include <vector>

struct TreeProcess {
  int pid = 0;
  long rssKiB = 0;
  std::string name;
};

// The root first, then what it started and what they started, each with its VmRSS.
std::vector<TreeProcess> processTree(int root);
