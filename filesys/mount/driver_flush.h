#pragma once
// Writes a mounted driver's dirty blocks before its volume is let go; a block
// that could not be written is a failure even when Flush itself returned.
// The caller looks first, before its own locks, and runs it again when a
// write was put off (WriteLookingDevice::Retrying).
#include "filesys/driver.h"

inline file_error flush_mounted_driver(FileSystemDriver& driver)
{
    Processor::MutexLock lock(driver.driver_lock());
    driver.TakeWriteFailure();
    WriteLookingDevice::TakeRefused();
    try {
        driver.Flush();
    } catch (file_error error) {
        return error;
    }
    return driver.TakeWriteFailure() ? WriteLookingDevice::FailedWriteError() : fe_none;
}
