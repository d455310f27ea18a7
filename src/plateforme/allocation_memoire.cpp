#include "plateforme/allocation_memoire.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <malloc.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char* variableReglages = "GLIBC_TUNABLES";
constexpr const char* reglageCache = "glibc.malloc.tcache_count=512";

// The program again, with the allocator's per-thread cache set; back here only when that
// cannot be done (then the program runs with the default cache).
void redemarrerAvecCacheParThread()
{
    const char* actuels = std::getenv(variableReglages);
    if (actuels && std::strstr(actuels, "glibc.malloc.tcache_count="))
        return;
    // By the file's own path, not /proc/self/exe: the process keeps its name.
    std::string chemin(4096, '\0');
    const ssize_t longueur = readlink("/proc/self/exe", chemin.data(), chemin.size() - 1);
    if (longueur <= 0)
        return;
    chemin.resize(static_cast<std::size_t>(longueur));
    std::ifstream fichier("/proc/self/cmdline", std::ios::binary);
    const std::string ligne((std::istreambuf_iterator<char>(fichier)), std::istreambuf_iterator<char>());
    if (!fichier.good() && !fichier.eof())
        return;
    std::vector<std::string> arguments;
    for (std::size_t debut = 0; debut < ligne.size();) {
        const std::size_t fin = ligne.find('\0', debut);
        arguments.push_back(ligne.substr(debut, fin == std::string::npos ? std::string::npos : fin - debut));
        if (fin == std::string::npos)
            break;
        debut = fin + 1;
    }
    if (arguments.empty())
        return;
    std::vector<char*> argv;
    for (std::string& a : arguments)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string valeur = actuels && *actuels ? std::string(actuels) + ':' + reglageCache : reglageCache;
    if (setenv(variableReglages, valeur.c_str(), 1) != 0)
        return;
    execv(chemin.c_str(), argv.data());
    // The program goes on as it is; the variable set is only read at a start.
}

} // namespace

void reglerAllocationMemoire()
{
    redemarrerAvecCacheParThread();
    mallopt(M_ARENA_MAX, 1);
}
