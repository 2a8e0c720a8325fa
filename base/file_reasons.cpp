/*
 * Finds why a path is no use as input by trying it: stat, then open, then a one-byte read,
 * stopping at the first step that fails. An empty result means that the file passed every step.
 */
#include "base/file_reasons.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::string error_number_reason(int error) {
  if (error == EISDIR) return "is a folder";
  std::string reason = std::strerror(error);
  if (!reason.empty()) reason[0] = char(std::tolower(static_cast<unsigned char>(reason[0])));
  return reason;
}

std::string input_file_reason(const std::string &path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return error_number_reason(errno);
  if (S_ISDIR(info.st_mode)) return "is a folder";
  if (!S_ISREG(info.st_mode)) return "is not a regular file";
  // O_NONBLOCK keeps the open from waiting for a writer if the path has become a pipe since the
  // stat.
  int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (descriptor < 0) return error_number_reason(errno);
  // Some files open and refuse every read (or claim no length and still
  // hold data): the first byte tells.
  char first;
  ssize_t got;
  do {
    got = read(descriptor, &first, 1);
  } while (got < 0 && errno == EINTR);
  // close may overwrite errno, so the read's error is saved first.
  int error = errno;
  close(descriptor);
  if (got < 0) return error_number_reason(error);
  if (got == 0) return "is empty";
  return std::string();
}

std::string reason_line(const std::string &path, const std::string &reason) {
  std::string line = "        ";
  if (!path.empty()) line += path + ": ";
  return line + reason + "\n";
}
