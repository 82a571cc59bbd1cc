#ifndef BASE_FILES_FILE_PATH_H_
#define BASE_FILES_FILE_PATH_H_

#include <stddef.h>

#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#define FILE_PATH_LITERAL(x) x
#define PRFilePath "s"

namespace base {

// A native file path: UTF-8 text with "/" separators.
class FilePath {
 public:
  using StringType = std::string;
  using StringPieceType = std::string_view;
  using CharType = char;

  static constexpr CharType kSeparators[] = "/";
  static constexpr size_t kSeparatorsLength = 2;  // Including the NUL.
  static constexpr CharType kCurrentDirectory[] = ".";
  static constexpr CharType kParentDirectory[] = "..";
  static constexpr CharType kExtensionSeparator = '.';

  FilePath() = default;
  explicit FilePath(StringPieceType path);
  FilePath(const FilePath&) = default;
  FilePath(FilePath&&) noexcept = default;
  FilePath& operator=(const FilePath&) = default;
  FilePath& operator=(FilePath&&) noexcept = default;

  bool operator==(const FilePath& that) const { return path_ == that.path_; }
  bool operator!=(const FilePath& that) const { return path_ != that.path_; }
  bool operator<(const FilePath& that) const { return path_ < that.path_; }

  static bool IsSeparator(CharType character) { return character == '/'; }

  const StringType& value() const { return path_; }
  bool empty() const { return path_.empty(); }
  void clear() { path_.clear(); }

  // The path's components, the root "/" first for an absolute path.
  void GetComponents(std::vector<StringType>* components) const;
  std::vector<StringType> GetComponents() const;

  // True when this is a strict ancestor of |child| ("/a" of "/a/b").
  bool IsParent(const FilePath& child) const;
  // Appends to |path| the part of |child| below this; false when this is
  // not a parent of |child|.
  bool AppendRelativePath(const FilePath& child, FilePath* path) const;

  // "/a/b" -> "/a"; "b" -> "."; "/" -> "/".
  FilePath DirName() const;
  // "/a/b" -> "b"; "/" -> "/".
  FilePath BaseName() const;

  // ".ext" of the base name (".tar.gz" style double extensions included),
  // "" when there is none.
  StringType Extension() const;
  // Only the last ".ext".
  StringType FinalExtension() const;
  FilePath RemoveExtension() const;
  FilePath RemoveFinalExtension() const;
  // "a" + "txt" -> "a.txt".
  FilePath AddExtension(StringPieceType extension) const;
  FilePath ReplaceExtension(StringPieceType extension) const;
  FilePath InsertBeforeExtension(StringPieceType suffix) const;
  // Case-insensitive (ASCII) comparison with Extension().
  bool MatchesExtension(StringPieceType extension) const;

  // Joins with a separator. An empty component gives this path; when this
  // path is "." the component alone is returned.
  FilePath Append(StringPieceType component) const;
  FilePath Append(const FilePath& component) const;
  FilePath AppendASCII(std::string_view component) const;

  bool IsAbsolute() const;
  bool EndsWithSeparator() const;
  FilePath AsEndingWithSeparator() const;
  FilePath StripTrailingSeparators() const;
  // True when a component is ".." (or, as on Windows, made only of dots
  // and blanks and containing "..").
  bool ReferencesParent() const;

  std::string AsUTF8Unsafe() const { return path_; }
  std::u16string AsUTF16Unsafe() const;
  std::string MaybeAsASCII() const;
  std::string value_utf8() const { return path_; }
  static FilePath FromUTF8Unsafe(std::string_view utf8);
  static FilePath FromUTF16Unsafe(std::u16string_view utf16);
  static FilePath FromASCII(std::string_view ascii) { return FilePath(ascii); }

  // Separators are "/" already; kept for code that calls it.
  FilePath NormalizePathSeparators() const { return *this; }

 private:
  void StripTrailingSeparatorsInternal();

  StringType path_;
};

std::ostream& operator<<(std::ostream& out, const FilePath& file_path);

}  // namespace base

template <>
struct std::hash<base::FilePath> {
  size_t operator()(const base::FilePath& f) const {
    return std::hash<std::string>()(f.value());
  }
};

#endif  // BASE_FILES_FILE_PATH_H_
