#pragma once
// Writes a mounted driver's dirty blocks before its volume is let go; a block
// that could not be written is a failure even when Flush itself returned.
#include "filesys/driver.h"

inline file_error flush_mounted_driver(FileSystemDriver& driver)
{
    driver.LookBeforeFlush();
    Processor::MutexLock lock(driver.driver_lock());
    driver.TakeWriteFailure();
    try {
        driver.Flush();
    } catch (file_error error) {
        return error;
    }
    return driver.TakeWriteFailure() ? fe_write : fe_none;
}
