// Ways to make file access fail in a test, for root as for any user.
#pragma once

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>

// A file size limit makes every write past it fail, for root too: a full disk.
class FullDisk {
 public:
  explicit FullDisk(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &FOld);
    FOldHandler = signal(SIGXFSZ, SIG_IGN);
    rlimit limit = FOld;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FullDisk() {
    setrlimit(RLIMIT_FSIZE, &FOld);
    signal(SIGXFSZ, FOldHandler);
  }
  FullDisk(const FullDisk&) = delete;
  FullDisk& operator=(const FullDisk&) = delete;

 private:
  rlimit FOld{};
  void (*FOldHandler)(int) = nullptr;
};

// Root passes every permission check through two capabilities; without them
// in its effective set it meets the mode bits like any user. Capabilities
// belong to the thread, and the permitted set keeps them for the way back.
class ModeBitsApply {
 public:
  ModeBitsApply() {
    syscall(SYS_capget, &FHeader, FSaved);
    __user_cap_data_struct reduced[2] = {FSaved[0], FSaved[1]};
    reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    syscall(SYS_capset, &FHeader, reduced);
  }
  ~ModeBitsApply() { syscall(SYS_capset, &FHeader, FSaved); }
  ModeBitsApply(const ModeBitsApply&) = delete;
  ModeBitsApply& operator=(const ModeBitsApply&) = delete;

  // Whether a file of mode 000 in dir is now really closed to us.
  static bool Work(const std::string& dir) {
    const std::string probe = dir + "probe";
    std::ofstream(probe) << "x";
    chmod(probe.c_str(), 0);
    bool closed;
    {
      ModeBitsApply apply;
      // Not access(): for root it checks with the full permitted set.
      const int fd = open(probe.c_str(), O_RDONLY);
      closed = fd < 0;
      if (fd >= 0) close(fd);
    }
    std::filesystem::remove(probe);
    return closed;
  }

 private:
  __user_cap_header_struct FHeader{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct FSaved[2]{};
};
