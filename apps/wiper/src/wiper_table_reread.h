#pragma once
// The disks of the wizard's choice whose partition tables are no longer
// those the choice was made on: another program wrote them while the
// wizard was open, or they can no longer be read.
#include "toolkit/wstring.h"

class FXQDaBrowser;

// Reads the table of every disk that holds a checked item again; the text
// of the box naming the disks whose tables changed or could not be read,
// or an empty text when all are as they were read.
FXWString wiper_changed_tables_text(FXQDaBrowser* browser);
