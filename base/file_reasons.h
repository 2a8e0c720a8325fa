// Why a file could not be used, in words the user can act on: the
// system's reason for a failed open or read (as strerror words it), or a
// plain word for a file that opens but is no use as input: a folder, a
// device or pipe, an empty file.
//
// The reasons follow a message on a line of their own, indented like the
// continuation lines of the error messages.
#pragma once

#include <string>

// The system's reason for an error number, "is a folder" for EISDIR; all
// lower case ("permission denied", "no such file or directory").
std::string error_number_reason(int error);

// Why the file at path can not be read as an input file: the system's
// reason when it can not be looked at, opened or read, "is a folder", "is
// not a regular file", "is empty"; empty when none of these holds.
std::string input_file_reason(const std::string &path);

// The continuation line of a message: eight blanks, "path: " when a path
// is given, the reason and a line end.
std::string reason_line(const std::string &path, const std::string &reason);
