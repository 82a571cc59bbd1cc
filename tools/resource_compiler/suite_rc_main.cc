// suite_rc: the resource compiler. Compiles a resource manifest into a
// table, attaches a table to a built file and lists the resources of a
// file. The manifest format is described in platform/resource.h.

#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "base/files/file_path.h"
#include "platform/resource.h"
#include "tools/resource_compiler/resource_manifest.h"
#include "tools/resource_compiler/resource_table_writer.h"

namespace {

// Appended to every argument error as well as printed for --help.
constexpr char kUsage[] =
    "usage:\n"
    "  suite_rc compile MANIFEST -o TABLE [--depfile DEPFILE]\n"
    "      writes the resource table of MANIFEST to TABLE; DEPFILE lists\n"
    "      the files read, for the build tool\n"
    "  suite_rc attach FILE MANIFEST [-o OUTPUT]\n"
    "      appends the table of MANIFEST to FILE (or to a copy of FILE\n"
    "      written as OUTPUT), replacing a table attached earlier\n"
    "  suite_rc list FILE\n"
    "      prints TYPE NAME SIZE for every resource of FILE\n";

// Returns the exit code so callers can write `return Fail(...)`.
int Fail(const std::string& message) {
  fprintf(stderr, "suite_rc: %s\n", message.c_str());
  return 1;
}

bool WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  // Checked after close, so a failure to open, write or flush all count.
  return !out.fail();
}

// Escapes blanks, '#' and '$' the way Makefile-style dependency files need.
std::string EscapeDepPath(const std::string& path) {
  std::string out;
  for (char c : path) {
    if (c == ' ' || c == '#' || c == '\\')
      out.push_back('\\');
    if (c == '$')
      out.push_back('$');
    out.push_back(c);
  }
  return out;
}

bool Compile(const std::string& manifest,
             std::string* table,
             std::vector<std::string>* inputs,
             std::string* error) {
  std::vector<resource_compiler::Resource> resources;
  // The table is built only if the manifest and all its files were read; `error` holds whichever
  // step failed.
  return resource_compiler::ReadManifest(manifest, &resources, inputs, error) &&
         resource_compiler::WriteResourceTable(std::move(resources), table,
                                               error);
}

int RunCompile(const std::vector<std::string>& args) {
  std::string manifest, output, depfile;
  // Options may come in any order around MANIFEST. A trailing "-o" with no value is taken as the
  // manifest if none was given yet, and is refused otherwise.
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "-o" && i + 1 < args.size())
      output = args[++i];
    else if (args[i] == "--depfile" && i + 1 < args.size())
      depfile = args[++i];
    else if (manifest.empty())
      manifest = args[i];
    else
      return Fail(std::string("unexpected argument ") + args[i] + "\n" +
                  kUsage);
  }
  if (manifest.empty() || output.empty())
    return Fail(std::string("compile needs MANIFEST and -o TABLE\n") + kUsage);
  std::string table, error;
  std::vector<std::string> inputs;
  if (!Compile(manifest, &table, &inputs, &error))
    return Fail(error);
  if (!WriteFile(output, table))
    return Fail(output + ": cannot be written");
  if (!depfile.empty()) {
    // The dependency file has the form "TABLE: \" followed by one input per continued line, the
    // manifest first, in the order ReadManifest read them.
    std::string deps = EscapeDepPath(output) + ":";
    for (const std::string& input : inputs)
      deps += " \\\n  " + EscapeDepPath(input);
    deps += "\n";
    if (!WriteFile(depfile, deps))
      return Fail(depfile + ": cannot be written");
  }
  return 0;
}

int RunAttach(const std::vector<std::string>& args) {
  std::string file, manifest, output;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "-o" && i + 1 < args.size())
      output = args[++i];
    else if (file.empty())
      file = args[i];
    else if (manifest.empty())
      manifest = args[i];
    else
      return Fail(std::string("unexpected argument ") + args[i] + "\n" +
                  kUsage);
  }
  if (file.empty() || manifest.empty())
    return Fail(std::string("attach needs FILE and MANIFEST\n") + kUsage);
  std::string table, error;
  std::vector<std::string> inputs;
  // Compiling comes before any copy, so a bad manifest leaves no OUTPUT file behind.
  if (!Compile(manifest, &table, &inputs, &error))
    return Fail(error);
  std::string target = file;
  if (!output.empty()) {
    // With -o, FILE is copied byte for byte and the table goes onto the copy, leaving FILE as it
    // was.
    std::ifstream in(file, std::ios::binary);
    std::ofstream out(output, std::ios::binary | std::ios::trunc);
    if (!in || !out)
      return Fail("cannot copy " + file + " to " + output);
    out << in.rdbuf();
    out.close();
    if (out.fail())
      return Fail(output + ": cannot be written");
    struct stat info;
    // 07777 keeps the permission bits plus setuid, setgid and sticky, so an executable copy stays
    // executable.
    if (stat(file.c_str(), &info) == 0)
      chmod(output.c_str(), info.st_mode & 07777);
    target = output;
  }
  if (!resource_compiler::AttachResourceTable(target, table, &error))
    return Fail(error);
  return 0;
}

bool PrintName(platform::ResourceModule module,
               const platform::ResourceId& type,
               const platform::ResourceId& name,
               intptr_t param) {
  // Prints one line for each name: the resource is looked up again by name and type to get its
  // size.
  platform::ResourceHandle res = platform::FindResource(module, name, type);
  printf("%s %s %u\n", type.ToString().c_str(), name.ToString().c_str(),
         platform::SizeofResource(module, res));
  return true;
}

bool PrintType(platform::ResourceModule module,
               const platform::ResourceId& type,
               intptr_t param) {
  // For each type, every name of that type is printed through PrintName.
  platform::EnumResourceNames(module, type, &PrintName, 0);
  return true;
}

int RunList(const std::vector<std::string>& args) {
  if (args.size() != 1)
    return Fail(std::string("list needs FILE\n") + kUsage);
  // The file is opened as data, so any file with an attached table can be listed.
  platform::ResourceModule module =
      platform::LoadLibraryAsDatafile(base::FilePath(args[0]));
  if (!module)
    return Fail(args[0] + ": cannot be read");
  platform::EnumResourceTypes(module, &PrintType, 0);
  platform::FreeLibrary(module);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // With no command, the usage goes to stderr and the exit code is 1; --help or -h prints it to
  // stdout and exits with 0.
  if (argc < 2 || strcmp(argv[1], "--help") == 0 ||
      strcmp(argv[1], "-h") == 0) {
    fputs(kUsage, argc < 2 ? stderr : stdout);
    return argc < 2 ? 1 : 0;
  }
  std::string command = argv[1];
  // Everything after the command is passed to the command's own parser.
  std::vector<std::string> args(argv + 2, argv + argc);
  if (command == "compile")
    return RunCompile(args);
  if (command == "attach")
    return RunAttach(args);
  if (command == "list")
    return RunList(args);
  return Fail("unknown command " + command + "\n" + kUsage);
}
