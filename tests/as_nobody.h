// Running a program as the unprivileged user nobody, for what root would be
// allowed anyway (a device without permission). The tests run as root here;
// where setpriv or the user is missing, or nobody cannot reach the program,
// the test skips.
#pragma once

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace testutil {

inline const char* const SETPRIV = "/usr/bin/setpriv";

// setpriv's arguments that run program with args as nobody, no groups.
inline std::vector<std::string> as_nobody(const std::string& program,
                                          const std::vector<std::string>& args = {})
{
    const passwd* pw = ::getpwnam("nobody");
    std::string uid = pw ? std::to_string(pw->pw_uid) : "65534";
    std::string gid = pw ? std::to_string(pw->pw_gid) : "65534";
    std::vector<std::string> all{"--reuid=" + uid, "--regid=" + gid, "--clear-groups", "--",
                                 program};
    all.insert(all.end(), args.begin(), args.end());
    return all;
}

// Empty when nobody can run program, else why not (the reason to skip).
inline std::string nobody_unavailable(const std::string& program)
{
    if (::geteuid() != 0)
        return "not run as root";
    if (::access(SETPRIV, X_OK) != 0 || !::getpwnam("nobody"))
        return "no setpriv or no user nobody";
    std::string probe = std::string(SETPRIV);
    for (const std::string& a : as_nobody("/usr/bin/test", {"-x", program}))
        probe += " '" + a + "'";
    if (std::system(probe.c_str()) != 0)
        return "nobody cannot run " + program;
    return std::string();
}

// Lets nobody into a test's own folder and its files.
inline void open_to_everyone(const std::string& dir)
{
    namespace fs = std::filesystem;
    fs::permissions(dir, fs::perms::all);
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (!e.is_symlink())
            fs::permissions(e.path(),
                            e.is_directory() ? fs::perms::all
                                             : fs::perms::group_read | fs::perms::group_write |
                                                   fs::perms::others_read | fs::perms::others_write,
                            fs::perm_options::add);
}

}  // namespace testutil
