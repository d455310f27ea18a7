#pragma once
// The service locator: every long-lived object is registered once and looked up by type.
// Kinds: ready singleton, lazy singleton (built at the first request; a failed construction
// stores nothing), factory (a new instance per request), placeholder (fails until replaced).
// The held instances are released in the reverse order of their creation: a service built on
// another one lets go of it first.
#include "config/exceptions.h"
#include "plateforme/traductions.h"

#include <QString>
#include <functional>
#include <memory>
#include <typeindex>
#include <unordered_map>

class LocalisateurServices {
public:
    static LocalisateurServices& instance();

    template <typename T>
    void enregistrerSingleton(std::shared_ptr<T> instance, std::function<void(T&)> liberer = {})
    {
        Enregistrement e;
        e.instance = instance;
        e.ordre = ++_creations;
        e.liberer = envelopperLiberer<T>(std::move(liberer));
        _enregistrements[typeid(T)] = std::move(e);
    }

    template <typename T>
    void enregistrerSingletonParesseux(std::function<std::shared_ptr<T>()> construire, std::function<void(T&)> liberer = {})
    {
        Enregistrement e;
        e.construire = [construire = std::move(construire)]() -> std::shared_ptr<void> { return construire(); };
        e.paresseux = true;
        e.liberer = envelopperLiberer<T>(std::move(liberer));
        _enregistrements[typeid(T)] = std::move(e);
    }

    template <typename T>
    void enregistrerFabrique(std::function<std::shared_ptr<T>()> construire)
    {
        Enregistrement e;
        e.construire = [construire = std::move(construire)]() -> std::shared_ptr<void> { return construire(); };
        _enregistrements[typeid(T)] = std::move(e);
    }

    // A lazy singleton that always fails with "erreurs.service_doit_etre_initialise_apres_bdd";
    // the second registration phase replaces it once the local database is open.
    template <typename T>
    void enregistrerReservation(const QString& nomType)
    {
        enregistrerSingletonParesseux<T>([nomType]() -> std::shared_ptr<T> {
            throw ErreurSimple(traduire(QStringLiteral("erreurs.service_doit_etre_initialise_apres_bdd"),
                                        {{QStringLiteral("service"), nomType}}));
        });
    }

    template <typename T>
    bool estEnregistre() const { return _enregistrements.count(typeid(T)) > 0; }

    // Removes the registration, running its dispose hook on a built instance.
    template <typename T>
    void desenregistrer() { retirer(typeid(T)); }

    // Removes every registration, releasing the held instances newest first. The application
    // calls it before it ends, while everything the services use still exists; tests between
    // cases.
    void reinitialiser();
    ~LocalisateurServices();

    template <typename T>
    std::shared_ptr<T> obtenir() { return std::static_pointer_cast<T>(obtenirBrut(typeid(T), nomTechnique<T>())); }

private:
    struct Enregistrement {
        std::shared_ptr<void> instance;
        std::function<std::shared_ptr<void>()> construire;
        bool paresseux = false;
        std::function<void(void*)> liberer;
        quint64 ordre = 0; // when the instance was stored
    };

    template <typename T>
    static std::function<void(void*)> envelopperLiberer(std::function<void(T&)> liberer)
    {
        if (!liberer)
            return {};
        return [liberer = std::move(liberer)](void* p) { liberer(*static_cast<T*>(p)); };
    }
    template <typename T>
    static QString nomTechnique() { return QString::fromLatin1(typeid(T).name()); }

    std::shared_ptr<void> obtenirBrut(std::type_index type, const QString& nom);
    void retirer(std::type_index type);

    std::unordered_map<std::type_index, Enregistrement> _enregistrements;
    quint64 _creations = 0;
};

// Looks a service up by type, building it when it is lazy or a factory.
template <typename T>
std::shared_ptr<T> obtenirInstance()
{
    return LocalisateurServices::instance().obtenir<T>();
}
