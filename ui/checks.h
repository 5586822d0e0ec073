// Building personality and tracking paths, and the checks every typed file
// name, path, directory and extension passes before anything touches the
// disk. "/" is the directory separator.
#pragma once

#include <string>

// directory + "/" (unless it ends in "/") + name + "." + extension. With an
// empty extension no period is added: the file is the bare name.
std::string make_path(const std::string& dir, const std::string& name, const std::string& ext);

// As make_path, but empty when the directory has fewer than 2 characters.
std::string make_tracking_path(const std::string& dir, const std::string& name,
                               const std::string& ext);

// A path as a field or header `width` characters wide shows it: whole when
// it fits, otherwise its last characters after "..." (its beginning may name
// another folder). Only for showing: what is used is the whole path.
std::string path_shown(const std::string& path, size_t width);

// The reason a text is refused, or nullptr when it is valid.
const char* path_problem(const std::string& path);
const char* name_problem(const std::string& name);
const char* directory_problem(const std::string& path);
const char* extension_problem(const std::string& ext);
// A new file of the current directory named in a dialog (name, extension):
// the rules of a path's last part, and no directory in the name.
const char* new_file_problem(const std::string& name, const std::string& ext);

// The checks: 1 when valid; otherwise the reason is shown (message box in
// wait mode; check_tracking_path uses the direct message box) and 0 returned.
int check_path(const std::string& path);
int check_tracking_path(const std::string& path);
int check_name(const std::string& name);
int check_directory(const std::string& path);
int check_extension(const std::string& ext);
