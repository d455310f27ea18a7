#pragma once
// The saved server profiles and which of them is current. For now: the current server, read
// once and kept in memory, and the change of a saved profile.
#include "entites/serveur.h"

#include <QCoro/QCoroTask>
#include <QFuture>
#include <QObject>
#include <memory>
#include <optional>

class ServiceDebug;
class WorkerSqlite;

class GestionnaireServeurs : public QObject {
    Q_OBJECT
public:
    GestionnaireServeurs(std::shared_ptr<WorkerSqlite> workerSqlite, std::shared_ptr<ServiceDebug> debug,
                         QObject* parent = nullptr);

    // The saved profile marked current, or nothing. Kept in memory once found (while none is
    // current, every call reads the store again); callers that arrive while a read runs share
    // it. A failed read is logged and passed on to every waiting caller.
    QCoro::Task<std::optional<Serveur>> lireServeurActuel();

    // Validates and saves a profile that exists, keeping which server is current and its
    // connection state; when it is the current server, the memory copy is dropped so the next
    // read sees the saved profile. A failure is logged and passed on.
    QCoro::Task<> modifierServeur(Serveur serveur);

private:
    // A name, then the database host or the API address its connection mode needs; a text of
    // blanks counts as empty. Throws a plain error carrying the translated message.
    void _validerServeur(const Serveur& serveur) const;
    void _invaliderCache();

    std::shared_ptr<WorkerSqlite> _workerSqlite;
    std::shared_ptr<ServiceDebug> _debug;
    std::optional<Serveur> _serveurActuel;
    std::optional<QFuture<std::optional<Serveur>>> _lectureEnCours;
    // Tells a read that ends after the cache was dropped not to fill it again.
    quint64 _generationCache = 0;
};
