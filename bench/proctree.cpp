// Reads the process table of /proc for the benchmarks that weigh a program's process tree.
#include "proctree.h"

#include <dirent.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

namespace {

// Takes one snapshot of the process table and walks it breadth first from a root, so that the
// whole tree follows the same set of parent links.
struct Entry {
  int parent = 0;
  long rssKiB = 0;
  std::string name;
};

std::map<int, Entry> processes() {
  std::map<int, Entry> all;
  DIR* proc = opendir("/proc");
  while (dirent* e = proc ? readdir(proc) : nullptr) {
    int pid = atoi(e->d_name);
    // Entries of /proc that are not processes give 0 from atoi.
    if (pid <= 0) continue;
    std::ifstream status("/proc/" + std::string(e->d_name) + "/status");
    Entry p;
    for (std::string line; std::getline(status, line);) {
      std::istringstream in(line);
      std::string key;
      in >> key;
      if (key == "Name:") in >> p.name;
      if (key == "PPid:") in >> p.parent;
      if (key == "VmRSS:") in >> p.rssKiB;
    }
    all[pid] = p;
  }
  if (proc) closedir(proc);
  return all;
}

}  // namespace

std::vector<TreeProcess> processTree(int root) {
  const std::map<int, Entry> all = processes();
  std::vector<int> pids{root};
  // The list grows while it is scanned, hence the index: if 10 started 11 and 11 started 12, it
  // goes {10}, {10, 11}, {10, 11, 12}.
  for (size_t i = 0; i < pids.size(); ++i)
    for (const auto& [pid, p] : all)
      if (p.parent == pids[i]) pids.push_back(pid);
  std::vector<TreeProcess> out;
  for (int pid : pids) {
    auto at = all.find(pid);
    if (at != all.end()) out.push_back(TreeProcess{pid, at->second.rssKiB, at->second.name});
  }
  return out;
}
