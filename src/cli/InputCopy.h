// What comes in on a pipe can be read once; the controller reads its file
// more than once (to check, to load, to reload), and every board of a run on
// several boards reads it: it gets a private copy.
#pragma once

#include <functional>
#include <string>

// Opens path, waiting as long as a FIFO waits for its other end; a signal
// ends the wait when interrupted() holds (-1, errno EINTR).
int OpenWaiting(const std::string& path, int flags, const std::function<bool()>& interrupted);

// "-" (standard input) or a file that is neither a regular file nor a
// directory: a FIFO, a process substitution, /dev/stdin, a terminal.
bool ReadableOnlyOnce(const std::string& file);

struct TInputCopy {
  std::string Path;  // the private copy; empty when none was made
  std::string Error;
  bool Interrupted = false;  // a signal ended the wait; nothing is left behind
};

// Copies everything readable from file ("-": standard input) into a new
// temporary file, at most the size of any HEX file (16 MiB). Opening a FIFO
// waits for its writer; interrupted() is asked each time a signal breaks a
// wait, and ends the copy when it holds.
TInputCopy CopyToPrivateFile(const std::string& file, const std::function<bool()>& interrupted);
