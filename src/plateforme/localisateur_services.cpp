/*
 * Builds, stores and releases the registered services behind the templates of the header.
 * obtenirBrut returns the held instance or runs the builder, keeping the result when the
 * registration is lazy. Each stored instance gets a rising number, ordre, which reinitialiser
 * follows backwards. Builders and release hooks are outside code that may call the locator again,
 * so the map is left in a consistent state before they run.
 */
#include "plateforme/localisateur_services.h"

#include <algorithm>
#include <cstdlib>
#include <vector>
#include <cxxabi.h>

namespace {

// "14ServiceDebug" → "ServiceDebug", for error texts a developer can read.
QString nomLisible(const QString& nomTechnique)
{
    const QByteArray brut = nomTechnique.toLatin1();
    int statut = 0;
    char* demele = abi::__cxa_demangle(brut.constData(), nullptr, nullptr, &statut);
    if (statut != 0 || !demele)
        return nomTechnique;
    const QString resultat = QString::fromLatin1(demele);
    // __cxa_demangle allocates its result with malloc, hence free and not delete.
    std::free(demele);
    return resultat;
}

} // namespace

LocalisateurServices& LocalisateurServices::instance()
{
    static LocalisateurServices localisateur;
    return localisateur;
}

void LocalisateurServices::reinitialiser()
{
    // The map is emptied before the hooks run: a hook that calls the locator finds these services
    // gone and cannot disturb the loop below.
    auto enregistrements = std::move(_enregistrements);
    _enregistrements.clear();
    std::vector<Enregistrement*> instances;
    for (auto& [type, e] : enregistrements) {
        if (e.instance)
            instances.push_back(&e);
    }
    std::sort(instances.begin(), instances.end(),
              [](const Enregistrement* a, const Enregistrement* b) { return a->ordre > b->ordre; });
    for (Enregistrement* e : instances) {
        // The hook runs while the instance is still held; reset then drops only the locator's
        // share, and other holders keep the object alive.
        if (e->liberer)
            e->liberer(e->instance.get());
        e->instance.reset();
    }
}

LocalisateurServices::~LocalisateurServices()
{
    reinitialiser();
}

std::shared_ptr<void> LocalisateurServices::obtenirBrut(std::type_index type, const QString& nom)
{
    auto it = _enregistrements.find(type);
    if (it == _enregistrements.end())
        throw ErreurSimple(traduire(QStringLiteral("erreurs.service_non_enregistre"),
                                    {{QStringLiteral("service"), nomLisible(nom)}}));
    if (it->second.instance)
        return it->second.instance;

    // The builder may look other services up and so change the map: copy it before the call
    // and look the registration up again after it.
    const auto construire = it->second.construire;
    const bool paresseux = it->second.paresseux;
    std::shared_ptr<void> instance = construire();
    if (paresseux) {
        auto apres = _enregistrements.find(type);
        // During the build the registration may have been removed, replaced by another kind or
        // already filled; the instance is then returned without being stored.
        if (apres != _enregistrements.end() && apres->second.paresseux && !apres->second.instance) {
            apres->second.instance = instance;
            // Numbered after the build: if B's builder requests a lazy A, A gets 1 and B gets 2,
            // so B is released first.
            apres->second.ordre = ++_creations;
        }
    }
    return instance;
}

void LocalisateurServices::retirer(std::type_index type)
{
    auto it = _enregistrements.find(type);
    if (it == _enregistrements.end())
        return;
    // Taken out of the map before the hook runs, so a lookup made by the hook no longer finds this
    // service.
    Enregistrement retire = std::move(it->second);
    _enregistrements.erase(it);
    if (retire.instance && retire.liberer)
        retire.liberer(retire.instance.get());
}
