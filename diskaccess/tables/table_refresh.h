#pragma once
// The two table chains of every disk: the model that edits change and the
// real one that mirrors the disk, each made from the other, and the copy list
// of the free areas.
#include "diskaccess/da_types.h"

class stddisk;

// Reads the disk's tables afresh into its model table (the old one dropped).
[[nodiscard]] bool read_model_table(stddisk* disk);
// Checks the tables read-only, makes the real table from the model when
// there is none, and checks again with mode 1.
bool refresh_disk_model(stddisk* disk);
void real_from_model();
void model_from_real();
void rebuild_copy_list(stddisk* disk);
// Installs the table part of the computers' refresh.
void install_table_refresh();
