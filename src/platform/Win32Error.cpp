/*
 * Turns errno values into Windows error numbers, keeps one last-error number per thread, and turns
 * numbers into English text. The two constant tables are independent: a failure goes from errno
 * through the first one to a code, which may be stored for the thread, and a code goes through the
 * second one to its sentence. The text functions work only from the code they are given and
 * neither read nor change the stored number, so a caller fetches it first and passes it on. The
 * stored number is the only state that changes, and since each thread has its own, no lock is
 * needed.
 */
#include "platform/Win32Error.h"

#include <cerrno>
#include <cstdio>

namespace hx {
namespace {

// One row of the errno mapping. Several rows may share a code, so the mapping cannot be turned
// round: EPERM and EACCES both give 5, and code 5 does not tell which of them occurred.
struct ErrnoCode {
  int err;
  uint32_t code;
};

// Searched from the top, with the first match winning. The row for 0 is needed because a value
// without a row counts as a general failure, so success would otherwise come out as 31. Errno
// names that are aliases on Linux need one row only: EWOULDBLOCK equals EAGAIN there and gives 32
// through the EAGAIN row. Each code used here also has a row in kTexts, so a mapped errno always
// has a sentence; keep that true when adding a row.
const ErrnoCode kErrnoTable[] = {
    {0, ERROR_SUCCESS},
    {EPERM, ERROR_ACCESS_DENIED},
    {ENOENT, ERROR_FILE_NOT_FOUND},
    {ESRCH, ERROR_NOT_FOUND},
    {EINTR, ERROR_OPERATION_ABORTED},
    {EIO, ERROR_GEN_FAILURE},
    {ENXIO, ERROR_DEV_NOT_EXIST},
    {E2BIG, ERROR_BAD_ENVIRONMENT},
    {ENOEXEC, ERROR_BAD_EXE_FORMAT},
    {EBADF, ERROR_INVALID_HANDLE},
    {ECHILD, ERROR_NOT_FOUND},
    {EAGAIN, ERROR_SHARING_VIOLATION},
    {ENOMEM, ERROR_NOT_ENOUGH_MEMORY},
    {EACCES, ERROR_ACCESS_DENIED},
    {EFAULT, ERROR_NOACCESS},
    {EBUSY, ERROR_BUSY},
    {EEXIST, ERROR_ALREADY_EXISTS},
    {EXDEV, ERROR_NOT_SAME_DEVICE},
    {ENODEV, ERROR_BAD_DEVICE},
    {ENOTDIR, ERROR_PATH_NOT_FOUND},
    {EISDIR, ERROR_DIRECTORY},
    {EINVAL, ERROR_INVALID_PARAMETER},
    {ENFILE, ERROR_TOO_MANY_OPEN_FILES},
    {EMFILE, ERROR_TOO_MANY_OPEN_FILES},
    {ENOTTY, ERROR_INVALID_HANDLE},
    {ETXTBSY, ERROR_SHARING_VIOLATION},
    {EFBIG, ERROR_FILE_TOO_LARGE},
    {ENOSPC, ERROR_DISK_FULL},
    {ESPIPE, ERROR_SEEK},
    {EROFS, ERROR_WRITE_PROTECT},
    {EMLINK, ERROR_TOO_MANY_LINKS},
    {EPIPE, ERROR_BROKEN_PIPE},
    {EDOM, ERROR_INVALID_PARAMETER},
    {ERANGE, ERROR_ARITHMETIC_OVERFLOW},
    {EDEADLK, ERROR_LOCK_VIOLATION},
    {ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE},
    {ENOLCK, ERROR_LOCK_VIOLATION},
    {ENOSYS, ERROR_CALL_NOT_IMPLEMENTED},
    {ENOTEMPTY, ERROR_DIR_NOT_EMPTY},
    {ELOOP, ERROR_CANT_RESOLVE_FILENAME},
    {ENODATA, ERROR_NO_DATA},
    {ETIME, ERROR_TIMEOUT},
    {EOVERFLOW, ERROR_ARITHMETIC_OVERFLOW},
    {EILSEQ, ERROR_INVALID_DATA},
    {ENOTSOCK, ERROR_INVALID_HANDLE},
    {EMSGSIZE, ERROR_INSUFFICIENT_BUFFER},
    {EOPNOTSUPP, ERROR_NOT_SUPPORTED},
    {EADDRINUSE, ERROR_ALREADY_EXISTS},
    {ENETDOWN, ERROR_NO_NETWORK},
    {ENETUNREACH, ERROR_NO_NETWORK},
    {ECONNABORTED, ERROR_NETNAME_DELETED},
    {ECONNRESET, ERROR_NETNAME_DELETED},
    {ENOBUFS, ERROR_NOT_ENOUGH_MEMORY},
    {ENOTCONN, ERROR_NOT_CONNECTED},
    {ETIMEDOUT, ERROR_TIMEOUT},
    {ECONNREFUSED, ERROR_CONNECTION_REFUSED},
    {EHOSTUNREACH, ERROR_BAD_NETPATH},
    {EALREADY, ERROR_BUSY},
    {EINPROGRESS, ERROR_IO_PENDING},
    {ECANCELED, ERROR_OPERATION_ABORTED},
    {EDQUOT, ERROR_HANDLE_DISK_FULL},
    {ENOMEDIUM, ERROR_NOT_READY},
};

// One row of the text table, pairing a code with its sentence.
struct CodeText {
  uint32_t code;
  // Points to a string literal, so it stays valid for the whole run and nobody frees it. It must
  // not be null, since the formatters below build a std::string from it. It carries no line end,
  // because FormatSystemMessage appends one and FormatError does not want one.
  const char* text;
};

// One text per code, in this system's own words.
const CodeText kTexts[] = {
    {ERROR_SUCCESS, "The operation completed successfully."},
    {ERROR_INVALID_FUNCTION, "The function is not valid here."},
    {ERROR_FILE_NOT_FOUND, "The file cannot be found."},
    {ERROR_PATH_NOT_FOUND, "The path cannot be found."},
    {ERROR_TOO_MANY_OPEN_FILES, "Too many files are open."},
    {ERROR_ACCESS_DENIED, "Access is denied."},
    {ERROR_INVALID_HANDLE, "The handle is not valid."},
    {ERROR_NOT_ENOUGH_MEMORY, "There is not enough memory to complete the operation."},
    {ERROR_BAD_ENVIRONMENT, "The environment is not valid."},
    {ERROR_BAD_FORMAT, "The format of the program is not valid."},
    {ERROR_INVALID_ACCESS, "The access code is not valid."},
    {ERROR_INVALID_DATA, "The data is not valid."},
    {ERROR_OUTOFMEMORY, "There is not enough storage to complete the operation."},
    {ERROR_INVALID_DRIVE, "The drive cannot be found."},
    {ERROR_CURRENT_DIRECTORY, "The current directory cannot be removed."},
    {ERROR_NOT_SAME_DEVICE, "The file cannot be moved to a different device."},
    {ERROR_NO_MORE_FILES, "There are no more files."},
    {ERROR_WRITE_PROTECT, "The medium is write protected."},
    {ERROR_NOT_READY, "The device is not ready."},
    {ERROR_BAD_LENGTH, "The length given is not valid."},
    {ERROR_SEEK, "The position cannot be set on this file or device."},
    {ERROR_WRITE_FAULT, "The device cannot be written to."},
    {ERROR_READ_FAULT, "The device cannot be read from."},
    {ERROR_GEN_FAILURE, "A device attached to the system is not working."},
    {ERROR_SHARING_VIOLATION, "The file is being used by another process."},
    {ERROR_LOCK_VIOLATION, "Another process has locked a portion of the file."},
    {ERROR_HANDLE_EOF, "The end of the file has been reached."},
    {ERROR_HANDLE_DISK_FULL, "The disk is full."},
    {ERROR_NOT_SUPPORTED, "The request is not supported."},
    {ERROR_BAD_NETPATH, "The network path cannot be found."},
    {ERROR_NETWORK_BUSY, "The network is busy."},
    {ERROR_DEV_NOT_EXIST, "The device does not exist."},
    {ERROR_UNEXP_NET_ERR, "An unexpected network error occurred."},
    {ERROR_NETNAME_DELETED, "The network name is no longer available."},
    {ERROR_NETWORK_ACCESS_DENIED, "Network access is denied."},
    {ERROR_BAD_NET_NAME, "The network name cannot be found."},
    {ERROR_FILE_EXISTS, "The file exists."},
    {ERROR_CANNOT_MAKE, "The directory or file cannot be created."},
    {ERROR_ALREADY_ASSIGNED, "The local device name is already in use."},
    {ERROR_INVALID_PASSWORD, "The password is not correct."},
    {ERROR_INVALID_PARAMETER, "The parameter is incorrect."},
    {ERROR_BROKEN_PIPE, "The pipe has been ended."},
    {ERROR_OPEN_FAILED, "The device or file cannot be opened."},
    {ERROR_BUFFER_OVERFLOW, "The file name is too long."},
    {ERROR_DISK_FULL, "There is not enough space on the disk."},
    {ERROR_BAD_DRIVER_LEVEL, "The system does not support the command requested."},
    {ERROR_CALL_NOT_IMPLEMENTED, "This function is not supported on this system."},
    {ERROR_SEM_TIMEOUT, "The wait for the semaphore timed out."},
    {ERROR_INSUFFICIENT_BUFFER, "The data area passed is too small."},
    {ERROR_INVALID_NAME, "The file name, directory name or volume label is not valid."},
    {ERROR_MOD_NOT_FOUND, "The library cannot be found."},
    {ERROR_PROC_NOT_FOUND, "The procedure cannot be found."},
    {ERROR_NEGATIVE_SEEK, "The file position would lie before the start of the file."},
    {ERROR_DIR_NOT_EMPTY, "The directory is not empty."},
    {ERROR_BAD_ARGUMENTS, "One or more arguments are not correct."},
    {ERROR_BAD_PATHNAME, "The path is not valid."},
    {ERROR_BUSY, "The resource is in use."},
    {ERROR_ALREADY_EXISTS, "The file or object already exists."},
    {ERROR_BAD_EXE_FORMAT, "The file is not a program that can be run."},
    {ERROR_ENVVAR_NOT_FOUND, "The environment variable cannot be found."},
    {ERROR_FILENAME_EXCED_RANGE, "The file name or path is too long."},
    {ERROR_FILE_TOO_LARGE, "The file is too large."},
    {ERROR_PIPE_BUSY, "All pipe instances are busy."},
    {ERROR_NO_DATA, "The pipe is being closed."},
    {ERROR_PIPE_NOT_CONNECTED, "No process is on the other end of the pipe."},
    {ERROR_MORE_DATA, "More data is available."},
    {WAIT_TIMEOUT, "The wait operation timed out."},
    {ERROR_NO_MORE_ITEMS, "There are no more items."},
    {ERROR_DIRECTORY, "The directory name is not valid."},
    {ERROR_NOT_OWNER, "The caller does not own the mutex."},
    {ERROR_TOO_MANY_POSTS, "The semaphore cannot be released any further."},
    {ERROR_ARITHMETIC_OVERFLOW, "The result is out of range."},
    {ERROR_OPERATION_ABORTED, "The operation was aborted."},
    {ERROR_IO_PENDING, "The operation is in progress."},
    {ERROR_NOACCESS, "The memory location cannot be accessed."},
    {ERROR_INVALID_FLAGS, "The flags are not valid."},
    {ERROR_FILE_INVALID, "The file is no longer valid."},
    {ERROR_BADDB, "The configuration store is corrupt."},
    {ERROR_BADKEY, "The configuration key is not valid."},
    {ERROR_CANTOPEN, "The configuration key cannot be opened."},
    {ERROR_CANTREAD, "The configuration key cannot be read."},
    {ERROR_CANTWRITE, "The configuration key cannot be written."},
    {ERROR_KEY_DELETED, "The configuration key has been deleted."},
    {ERROR_DEPENDENT_SERVICES_RUNNING, "A stop control has been sent to a service that other running services are dependent on."},
    {ERROR_INVALID_SERVICE_CONTROL, "The requested control is not valid for this service."},
    {ERROR_SERVICE_DATABASE_LOCKED, "The service database is locked."},
    {ERROR_SERVICE_ALREADY_RUNNING, "An instance of the service is already running."},
    {ERROR_INVALID_SERVICE_ACCOUNT, "The account name is invalid or does not exist, or the password is invalid for the account name specified."},
    {ERROR_SERVICE_DOES_NOT_EXIST, "The service does not exist."},
    {ERROR_SERVICE_NOT_ACTIVE, "The service has not been started."},
    {ERROR_DATABASE_DOES_NOT_EXIST, "The database specified does not exist."},
    {ERROR_SERVICE_EXISTS, "The specified service already exists."},
    {ERROR_MAPPED_ALIGNMENT, "The base address or the file offset specified does not have the proper alignment."},
    {ERROR_TOO_MANY_LINKS, "The file has too many links."},
    {ERROR_NOT_FOUND, "The element cannot be found."},
    {ERROR_BAD_DEVICE, "The device name is not valid."},
    {ERROR_CONNECTION_UNAVAIL, "The device is not connected, but it is remembered."},
    {ERROR_DEVICE_ALREADY_REMEMBERED, "The local device name is already remembered."},
    {ERROR_NO_NET_OR_BAD_PATH, "No network provider accepted the network path."},
    {ERROR_BAD_PROVIDER, "The network provider name is not valid."},
    {ERROR_EXTENDED_ERROR, "An extended error has occurred."},
    {ERROR_NO_NETWORK, "The network is not present or not started."},
    {ERROR_CONNECTION_REFUSED, "The remote side refused the connection."},
    {ERROR_ALREADY_INITIALIZED, "An attempt was made to perform an initialization operation when initialization has already been completed."},
    {ERROR_PRIVILEGE_NOT_HELD, "The caller does not hold the privilege this needs."},
    {ERROR_LOGON_FAILURE, "The user name or password is not correct."},
    {ERROR_INVALID_WINDOW_HANDLE, "The window handle is not valid."},
    {ERROR_TIMEOUT, "The operation returned because its time-out ran out."},
    {ERROR_CANT_RESOLVE_FILENAME, "The name of the file cannot be resolved."},
    {ERROR_NOT_CONNECTED, "The network connection does not exist."},
    {ERROR_OPEN_FILES, "Files are still open on this connection."},
    // Codes of the registry, process and network-drive stand-ins.
    {66, "The type of the local device does not match the network resource."},
    {1064, "An unexpected failure occurred while the request was handled."},
    {1205, "The user profile cannot be opened to process persistent connections."},
    {1206, "The user profile is in an incorrect format."},
    {1223, "The operation was cancelled by the user."},
    {1630, "The data type of the value is not the one asked for."},
};

// Starts at 0 in each new thread, and a failure recorded in one thread is not visible in another.
// It holds its value until the same thread stores a new one, so a nonzero number may come from an
// earlier call than the latest.
thread_local uint32_t t_lastError = ERROR_SUCCESS;

}  // namespace

// A linear search, which is enough for a table this small. The argument must be the positive errno
// value: a result in the negated style, such as -2 for ENOENT, matches no row and gives 31 instead
// of 2.
uint32_t Win32ErrorFromErrno(int err) {
  for (const ErrnoCode& e : kErrnoTable)
    if (e.err == err) return e.code;
  return ERROR_GEN_FAILURE;
}

// Reading does not clear the value, so repeated calls give the same number until this thread
// stores another.
uint32_t GetLastError() { return t_lastError; }

// Takes the number as it is, without checking it against either table, so a code that has no text
// can be stored and read back too.
void SetLastError(uint32_t code) { t_lastError = code; }

// Lets a failing call record and obtain its code in one step: ENOENT stores 2 and returns 2. The
// errno value is passed in rather than read here, so the caller must save it before any other
// library call can change it. Passing 0 stores ERROR_SUCCESS and so wipes an earlier failure.
uint32_t SetLastErrorFromErrno(int err) {
  t_lastError = Win32ErrorFromErrno(err);
  return t_lastError;
}

// Never returns null, so the result can go straight into a std::string. The pointer refers to
// static text that the caller must not free.
const char* SystemErrorText(uint32_t code) {
  for (const CodeText& t : kTexts)
    if (t.code == code) return t.text;
  // An empty string rather than a placeholder sentence lets callers detect an unknown code by
  // testing for emptiness.
  return "";
}

// Code 5 gives "Access is denied." plus the line end. Code 0 has a text as well, so it gives the
// success sentence here, unlike in FormatError.
std::string FormatSystemMessage(uint32_t code) {
  std::string text = SystemErrorText(code);
  // Without this test an unknown code would return a bare line end, and a caller could no longer
  // recognise it by an empty result.
  if (!text.empty()) text += "\r\n";
  return text;
}

// Code 5 gives "Error: '5' reported. Access is denied." with no line end.
std::string FormatError(uint32_t code) {
  // Must come before the formatting, since 0 has a sentence in the table and would otherwise be
  // reported as an error.
  if (code == ERROR_SUCCESS) return std::string();
  // Large enough for the longest case: 8 characters before the number, at most 11 for a signed
  // 32-bit value, 12 after it and the terminator make 32. Recount when changing the wording,
  // because snprintf would cut a longer text short without any sign.
  char head[48];
  // The number is printed as signed, so codes from 0x80000000 up appear negative: 0xFFFFFFFF shows
  // as -1.
  snprintf(head, sizeof head, "Error: '%d' reported. ", static_cast<int>(code));
  // The lookup uses the unsigned code, not the signed form just printed. For an unknown code it
  // adds nothing, and the result ends with the space after "reported."
  return std::string(head) + SystemErrorText(code);
}

}  // namespace hx
