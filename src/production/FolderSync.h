// Renames and new files live in their folder: until the folder is synced, a
// power cut may bring back the old name or lose the new file.
#pragma once

#include <string>

// Syncs the folder that holds path; false with errno set when it could not.
bool SyncFolderOf(const std::string& path);
