#pragma once
// The typed half of the brand and supplier pages: the holder of one kind, the page's copy of
// the holder's list with an index by id, and everything that only needs the kind's types: the
// events sent, the state read, an entity's shops, the import's row and existence check, the
// export of the loaded list. `D` is the holder's description (DescriptionBlocMarques,
// DescriptionBlocFournisseurs), `B` the holder, `E` the entity. The bodies are in
// page_catalogue_impl.h, instantiated once per kind by the kind's own file.
#include "presentation/screens/marques_fournisseurs/page_marques_fournisseurs.h"

#include <QHash>
#include <QList>
#include <memory>
#include <optional>

class HelperImportEntites;
class ServiceExport;
struct ClesExport;
struct DonneesImportLigne;
struct ResultatImportLigne;

template <typename D, typename B, typename E>
class PageCatalogue : public PageMarquesFournisseurs {
public:
    const B& bloc() const { return *_bloc; }

protected:
    using ImporteurLigne = QCoro::Task<ResultatImportLigne> (HelperImportEntites::*)(DonneesImportLigne, bool);

    PageCatalogue(Genre genre, std::shared_ptr<B> bloc, ImporteurLigne importeur, QWidget* parent);

    // Takes the list of a state that carries one, then shows the state.
    template <typename Etat>
    void _recevoirEtat(const Etat& etat);

    const E* _trouverParId(qint64 id) const;
    // The entity as the holder keeps it now: an edit's result is compared with it, so that a
    // value edited back after a first edit still counts as a change.
    std::optional<E> _entiteCourante(qint64 id) const;

    void _envoyerChargement(bool forcer, std::function<void(int, const QString&)> progression) override;
    void _envoyerModification(qint64 id, QString champ, std::optional<QVariant> ancienne, QVariant valeur,
                              std::optional<qint64> idLangue) override;
    void _envoyerSuppression(QList<qint64> ids, std::shared_ptr<DrapeauObservable> annulation,
                             std::function<void(int, int)> progression) override;
    bool _contient(qint64 id) const override { return _index.contains(id); }
    QList<qint64> _boutiquesDe(qint64 id) const override;
    void _remplacerBoutiques(qint64 id, QList<qint64> ids) override;
    EtatCatalogue _etatCourant() const override;
    ContratDialogImport _contratImport() const override;
    // Every loaded entity, whatever the grid's filters hide; nothing unless a list is loaded.
    static QCoro::Task<> _exporterListe(QPointer<PageCatalogue> page, ServiceExport definition, ClesExport cles);

    std::shared_ptr<B> _bloc;
    QList<E> _entites;

private:
    void _indexer();

    const ImporteurLigne _importeur;
    QHash<qint64, int> _index;
};
