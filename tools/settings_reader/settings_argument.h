#ifndef TOOLS_SETTINGS_READER_SETTINGS_ARGUMENT_H_
#define TOOLS_SETTINGS_READER_SETTINGS_ARGUMENT_H_

namespace settings_reader {

// Makes the settings reader read the file that the tool `tool` was given
// as its one argument ("TOOL SETTINGS_INI"), as the programs read theirs.
// The packager copies the file the operator names, so a link to it is
// followed. 0 when the file can be used; otherwise the tool's exit code
// (2 for a wrong command line, 1 for an unusable file), the reason written
// to standard error.
int UseSettingsArgument(const char* tool, int argc, char** argv);

}  // namespace settings_reader

#endif  // TOOLS_SETTINGS_READER_SETTINGS_ARGUMENT_H_
