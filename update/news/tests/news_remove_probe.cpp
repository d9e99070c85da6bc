// Removes the news files as the update engine's uninstall does; exit code 0
// when every recorded file is gone, 1 otherwise.
#include "update/news/news_folder.h"

int main() { return vd::RemoveNewsFiles() ? 0 : 1; }
