/*
 * Splits, joins and rewrites slash-separated paths held in one std::string, without touching the
 * file system. Before splitting, DirName and BaseName strip trailing separators. GetComponents
 * calls DirName and BaseName repeatedly until DirName stops changing, and IsParent,
 * AppendRelativePath and ReferencesParent all work on those component lists. The extension methods
 * find a dot in the base name through the helpers below, which treat a short compression suffix or
 * a listed double extension as part of a single extension.
 */
#include "base/files/file_path.h"

#include <ostream>

#include "base/strings/string_util.h"
#include "base/strings/utf_string_conversions.h"

namespace base {

namespace {

using StringType = FilePath::StringType;

// After a first extension of one to four characters, these final extensions make the two count as
// one extension, as in "tar.gz".
const char* const kCommonDoubleExtensionSuffixes[] = {"gz", "xz", "bz2", "z",
                                                      "bz"};
// Compared whole, ASCII case-insensitive, against everything after the second-to-last dot, so
// "a.user.js" has the extension ".user.js".
const char* const kCommonDoubleExtensions[] = {"user.js"};

// Position of the last '.' of |base_name|; npos for "." and "..".
StringType::size_type FinalExtensionSeparatorPosition(const StringType& path) {
  if (path == FilePath::kCurrentDirectory || path == FilePath::kParentDirectory)
    return StringType::npos;
  return path.rfind(FilePath::kExtensionSeparator);
}

// As above, but "foo.tar.gz" gives the '.' before "tar".
StringType::size_type ExtensionSeparatorPosition(const StringType& path) {
  const StringType::size_type last_dot = FinalExtensionSeparatorPosition(path);
  // A dot at position 0, as in ".bashrc", has no earlier dot to look for, and returning here keeps
  // last_dot - 1 from wrapping around.
  if (last_dot == StringType::npos || last_dot == 0U)
    return last_dot;
  const StringType::size_type penultimate_dot =
      path.rfind(FilePath::kExtensionSeparator, last_dot - 1);
  const StringType::size_type last_separator =
      path.find_last_of(FilePath::kSeparators, last_dot - 1);
  // If there is only one dot, or the earlier dot lies in a directory name ("a.b/c.gz"), the final
  // extension is the whole extension.
  if (penultimate_dot == StringType::npos ||
      (last_separator != StringType::npos &&
       penultimate_dot < last_separator)) {
    return last_dot;
  }
  for (const char* double_extension : kCommonDoubleExtensions) {
    StringType extension(path, penultimate_dot + 1);
    if (LowerCaseEqualsASCII(extension, double_extension))
      return penultimate_dot;
  }
  StringType extension(path, last_dot + 1);
  for (const char* suffix : kCommonDoubleExtensionSuffixes) {
    if (LowerCaseEqualsASCII(extension, suffix)) {
      // The text between the two dots must be 1 to 4 characters. In "foo.tar.gz" the dots are at 3
      // and 7, a difference of 4, giving ".tar.gz"; "foo..gz" (difference 1) and "a.longer.gz"
      // (difference 7) keep only ".gz".
      if ((last_dot - penultimate_dot) <= 5U &&
          (last_dot - penultimate_dot) > 1U) {
        return penultimate_dot;
      }
    }
  }
  return last_dot;
}

bool IsEmptyOrSpecialCase(const StringType& path) {
  return path.empty() || path == FilePath::kCurrentDirectory ||
         path == FilePath::kParentDirectory;
}

}  // namespace

FilePath::FilePath(StringPieceType path) : path_(path) {
  // Text after an embedded NUL is not part of a path.
  StringType::size_type nul_pos = path_.find('\0');
  if (nul_pos != StringType::npos)
    path_.erase(nul_pos);
}

// Collects BaseName at each step while walking up with DirName, until DirName returns the path
// unchanged. The list is built leaf first and reversed at the end.
void FilePath::GetComponents(std::vector<StringType>* components) const {
  components->clear();
  if (path_.empty())
    return;
  std::vector<StringType> ret_val;
  FilePath current = *this;
  FilePath base;
  // Capture path components.
  while (current != current.DirName()) {
    base = current.BaseName();
    if (!IsSeparator(base.value()[0]))
      ret_val.push_back(base.value());
    current = current.DirName();
  }
  // Capture root, if any.
  base = current.BaseName();
  // The root is added when it is "/" or "//"; a relative path ends at ".", which is dropped. So
  // "a/b" gives {"a", "b"} and "/a/b" gives {"/", "a", "b"}.
  if (!base.value().empty() && base.value() != kCurrentDirectory)
    ret_val.push_back(current.BaseName().value());
  components->assign(ret_val.rbegin(), ret_val.rend());
}

std::vector<FilePath::StringType> FilePath::GetComponents() const {
  std::vector<StringType> components;
  GetComponents(&components);
  return components;
}

bool FilePath::IsParent(const FilePath& child) const {
  return AppendRelativePath(child, nullptr);
}

bool FilePath::AppendRelativePath(const FilePath& child, FilePath* path) const {
  std::vector<StringType> parent_components = GetComponents();
  std::vector<StringType> child_components = child.GetComponents();
  // Equal component counts mean the paths are equal or unrelated, so a path is never its own
  // parent. An empty parent has no components and matches nothing.
  if (parent_components.empty() ||
      parent_components.size() >= child_components.size()) {
    return false;
  }
  size_t i = 0;
  for (; i < parent_components.size(); ++i) {
    if (parent_components[i] != child_components[i])
      return false;
  }
  if (path) {
    // Each component of |child| below this path is appended onto whatever |path| already holds;
    // "/a" and "/a/b/c" append "b" and then "c".
    for (; i < child_components.size(); ++i)
      *path = path->Append(child_components[i]);
  }
  return true;
}

FilePath FilePath::DirName() const {
  FilePath new_path(*this);
  new_path.StripTrailingSeparatorsInternal();
  StringType::size_type last_separator =
      new_path.path_.find_last_of(kSeparators);
  if (last_separator == StringType::npos) {
    // path_ is in the current directory.
    new_path.path_ = kCurrentDirectory;
  } else if (last_separator == 0) {
    // path_ is in the root directory.
    new_path.path_.resize(1);
  } else if (last_separator == 1 && IsSeparator(new_path.path_[0])) {
    // "//" is kept as a root of its own, as POSIX allows.
    new_path.path_.resize(2);
  } else {
    new_path.path_.resize(last_separator);
  }
  // A second strip removes separators exposed by the cut: "a//b" is first cut to "a/", then
  // becomes "a".
  new_path.StripTrailingSeparatorsInternal();
  if (new_path.path_.empty())
    new_path.path_ = kCurrentDirectory;
  return new_path;
}

FilePath FilePath::BaseName() const {
  FilePath new_path(*this);
  new_path.StripTrailingSeparatorsInternal();
  StringType::size_type last_separator =
      new_path.path_.find_last_of(kSeparators);
  // Cuts only when the separator is not the last character. After stripping, that case arises only
  // for "/" and "//", so those roots come back unchanged.
  if (last_separator != StringType::npos &&
      last_separator < new_path.path_.length() - 1) {
    new_path.path_.erase(0, last_separator + 1);
  }
  return new_path;
}

StringType FilePath::Extension() const {
  FilePath base(BaseName());
  // Searching only the base name keeps dots in directory names out of the result. The returned
  // text includes its leading dot.
  const StringType::size_type dot = ExtensionSeparatorPosition(base.path_);
  if (dot == StringType::npos)
    return StringType();
  return base.path_.substr(dot, StringType::npos);
}

StringType FilePath::FinalExtension() const {
  FilePath base(BaseName());
  const StringType::size_type dot = FinalExtensionSeparatorPosition(base.path_);
  if (dot == StringType::npos)
    return StringType();
  return base.path_.substr(dot, StringType::npos);
}

FilePath FilePath::RemoveExtension() const {
  // Checking Extension() on the base name first matters for a path like "a.b/c". The full-path
  // search below would find the directory's dot there and cut the path to "a".
  if (Extension().empty())
    return *this;
  const StringType::size_type dot = ExtensionSeparatorPosition(path_);
  if (dot == StringType::npos)
    return *this;
  return FilePath(path_.substr(0, dot));
}

FilePath FilePath::RemoveFinalExtension() const {
  if (FinalExtension().empty())
    return *this;
  const StringType::size_type dot = FinalExtensionSeparatorPosition(path_);
  if (dot == StringType::npos)
    return *this;
  return FilePath(path_.substr(0, dot));
}

FilePath FilePath::AddExtension(StringPieceType extension) const {
  // A base name that is empty, "." or ".." cannot carry an extension, so the result is an empty
  // path.
  if (IsEmptyOrSpecialCase(BaseName().value()))
    return FilePath();
  if (extension.empty() ||
      (extension.size() == 1 && extension[0] == kExtensionSeparator)) {
    return *this;
  }
  StringType str = path_;
  // A dot is inserted only when neither the extension starts with one nor the path ends with one.
  // "a" + "txt", "a." + "txt" and "a" + ".txt" all give "a.txt".
  if (extension[0] != kExtensionSeparator &&
      *(str.end() - 1) != kExtensionSeparator) {
    str.append(1, kExtensionSeparator);
  }
  str.append(extension.data(), extension.size());
  return FilePath(str);
}

FilePath FilePath::ReplaceExtension(StringPieceType extension) const {
  if (IsEmptyOrSpecialCase(BaseName().value()))
    return FilePath();
  // RemoveExtension drops a whole double extension, so "x.tar.gz" with "zip" gives "x.zip".
  FilePath no_ext = RemoveExtension();
  if (extension.empty() ||
      (extension.size() == 1 && extension[0] == kExtensionSeparator)) {
    return no_ext;
  }
  StringType str = no_ext.value();
  if (extension[0] != kExtensionSeparator)
    str.append(1, kExtensionSeparator);
  str.append(extension.data(), extension.size());
  return FilePath(str);
}

FilePath FilePath::InsertBeforeExtension(StringPieceType suffix) const {
  if (suffix.empty())
    return FilePath(*this);
  if (IsEmptyOrSpecialCase(BaseName().value()))
    return FilePath();
  // The suffix goes between the stem and the full extension: "f.tar.gz" with "_1" gives
  // "f_1.tar.gz".
  StringType ext = Extension();
  StringType ret = RemoveExtension().value();
  ret.append(suffix.data(), suffix.size());
  ret.append(ext);
  return FilePath(ret);
}

bool FilePath::MatchesExtension(StringPieceType extension) const {
  return EqualsCaseInsensitiveASCII(Extension(), extension);
}

FilePath FilePath::Append(StringPieceType component) const {
  StringPieceType appended = component;
  StringType without_nuls;
  // Only the text before an embedded NUL is appended, matching what the constructor keeps.
  StringType::size_type nul_pos = component.find('\0');
  if (nul_pos != StringPieceType::npos) {
    without_nuls = StringType(component.substr(0, nul_pos));
    appended = without_nuls;
  }
  if (path_.compare(kCurrentDirectory) == 0 && !appended.empty()) {
    // "." + "x" is "x", as the current directory is implied.
    return FilePath(appended);
  }
  FilePath new_path(*this);
  // Stripping first makes "a//" + "b" give "a/b". With an empty component the result is this path
  // without its trailing separators: "a/" + "" gives "a".
  new_path.StripTrailingSeparatorsInternal();
  // Don't append a separator if the path is empty (the result is then a
  // relative path) or if the path ends in a separator already ("/").
  if (!appended.empty() && !new_path.path_.empty()) {
    if (!IsSeparator(new_path.path_.back()))
      new_path.path_.append(1, kSeparators[0]);
  }
  new_path.path_.append(appended.data(), appended.size());
  return new_path;
}

FilePath FilePath::Append(const FilePath& component) const {
  return Append(component.value());
}

FilePath FilePath::AppendASCII(std::string_view component) const {
  return Append(component);
}

bool FilePath::IsAbsolute() const {
  return !path_.empty() && IsSeparator(path_[0]);
}

bool FilePath::EndsWithSeparator() const {
  return !path_.empty() && IsSeparator(path_.back());
}

FilePath FilePath::AsEndingWithSeparator() const {
  // An empty path stays empty rather than becoming "/", which would make it absolute.
  if (EndsWithSeparator() || path_.empty())
    return *this;
  StringType path_str;
  path_str.reserve(path_.length() + 1);
  path_str = path_;
  path_str.append(1, kSeparators[0]);
  return FilePath(path_str);
}

FilePath FilePath::StripTrailingSeparators() const {
  FilePath new_path(*this);
  new_path.StripTrailingSeparatorsInternal();
  return new_path;
}

void FilePath::StripTrailingSeparatorsInternal() {
  // "/" and "//" stay; "///" and more become "/".
  StringType::size_type start = 1;
  StringType::size_type last_stripped = StringType::npos;
  for (StringType::size_type pos = path_.length();
       pos > start && IsSeparator(path_[pos - 1]); --pos) {
    if (pos != start + 1 || last_stripped == start + 2 ||
        !IsSeparator(path_[start - 1])) {
      path_.resize(pos - 1);
      last_stripped = pos;
    }
  }
}

bool FilePath::ReferencesParent() const {
  // A quick substring test skips splitting paths that contain no ".." at all.
  if (path_.find(kParentDirectory) == StringType::npos)
    return false;
  std::vector<StringType> components = GetComponents();
  for (const StringType& component : components) {
    // Components made only of dots and blanks that contain ".." are treated
    // as parent references, as Windows resolves them that way.
    if (component.find_first_not_of(". \n\r\t") == StringType::npos &&
        component.find(kParentDirectory) != StringType::npos) {
      return true;
    }
  }
  return false;
}

std::u16string FilePath::AsUTF16Unsafe() const {
  return UTF8ToUTF16(path_);
}

std::string FilePath::MaybeAsASCII() const {
  // Any non-ASCII byte makes the result an empty string instead of the path.
  if (IsStringASCII(path_))
    return path_;
  return std::string();
}

// static
FilePath FilePath::FromUTF8Unsafe(std::string_view utf8) {
  return FilePath(utf8);
}

// static
FilePath FilePath::FromUTF16Unsafe(std::u16string_view utf16) {
  return FilePath(UTF16ToUTF8(utf16));
}

std::ostream& operator<<(std::ostream& out, const FilePath& file_path) {
  return out << file_path.value();
}

}  // namespace base
