#pragma once
// The application's view of the shop's configuration and of the user's selections, held in
// memory for the whole process. For now: the selected shop, which every request URL of the
// web service carries.
#include <QCoro/QCoroTask>
#include <QObject>
#include <memory>
#include <optional>

class ServiceDebug;
class WorkerConfigSqlite;
class WorkerSqlite;

class GestionnaireConfiguration : public QObject {
    Q_OBJECT
public:
    // Needs the open local database: fails with "erreurs.base_donnees_non_initialisee" otherwise.
    GestionnaireConfiguration(std::shared_ptr<ServiceDebug> debug, std::shared_ptr<WorkerSqlite> workerSqlite,
                              QObject* parent = nullptr);
    ~GestionnaireConfiguration() override;

    // The selected shop id, 0 for every shop; absent until loaded. The request frame reads it
    // as it stands and never loads it.
    std::optional<int> idBoutiqueSelectionnee;

    // The memory value when set; otherwise the setting "id_boutique_selectionnee", kept in memory
    // (absent setting: nothing, and the next call reads it again). A failing read is logged and
    // gives nothing.
    QCoro::Task<std::optional<int>> lireIdBoutiqueSelectionnee();

private:
    std::shared_ptr<ServiceDebug> _debug;
    std::unique_ptr<WorkerConfigSqlite> _workerConfig;
};
