#pragma once
// The pid files the DHCP clients leave behind.
#include <sys/types.h>

#include <string>

namespace filesys {

// The process id in the pid file, only when it is safe to signal: the file
// is a regular file that no other user can write (owned by the program's
// user or by root, not writable by group or others), the id is above 1, and
// it names a running process of the program's own user that started no
// later than the file was last written. -1 otherwise.
pid_t signalable_pid_from_file(const std::string& path);

}  // namespace filesys
