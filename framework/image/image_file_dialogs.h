// The image window's two file dialogs with their filter lists and the memory they keep
// for the life of the program: the load and save folders (kvr_open_dir, kvr_save_dir)
// and the chosen filter rows.
#pragma once

constexpr int kvr_file_name_size = 260;  // bytes of a chosen name, zero included

extern int kvr_open_filter_index;  // 1..9, starts at 9
extern int kvr_save_filter_index;  // 1..6, starts at 2

// "Load image file": 0 and the chosen file's full name in name, or 1 when cancelled.
int AskLoadFileName(char name[kvr_file_name_size]);
// "Save as": 0 and the name joined to the chosen folder (without the format's
// extension, which the save adds), or 1 when cancelled. The format follows from
// kvr_save_filter_index (SaveFormatOfFilter).
int AskSaveFileName(char name[kvr_file_name_size]);

// The save format of a save filter row: 1 and 2 BMP, 3 JPEG, 4 GIF, 5 PNG, 6 TIFF; -1
// for any other row.
int SaveFormatOfFilter(int row);
