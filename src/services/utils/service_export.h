#pragma once
// The export of one list of entities to a file the user chooses, as CSV or XLSX, in the current
// shop language or with one more column per multilingual column and other shop language. A
// factory builds the definition of one kind of entity; `exporter` asks the options (the dialog
// registered as DemandeOptionsExport), then the path (SelecteurFichiers), then writes.
//
//     const ServiceExport definition = ServiceExport::pourMarques(idLangue, urlBase);
//     const bool ecrit = co_await definition.exporter(marques, page);   // false: cancelled
//
// The definition is copied into each export: the object a factory returned may go at once.
#include "config/enumerations.h"

#include <QCoro/QCoroTask>
#include <QMap>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <typeindex>

class DemandeOptionsExport;
class QWidget;
struct Categorie;
struct DeclinaisonProduit;
struct Fournisseur;
struct Langue;
struct GroupeAttribut;
struct GroupeCaracteristique;
struct Marque;
struct Produit;
struct ValeurCaracteristique;

class ServiceExport {
public:
    static ServiceExport pourProduits(qint64 idLangue, std::optional<QString> urlBase);
    static ServiceExport pourDeclinaisons(QMap<qint64, GroupeAttribut> groupes, std::optional<QString> urlBase);
    static ServiceExport pourCategories(qint64 idLangue, std::optional<QString> urlBase);
    static ServiceExport pourMarques(qint64 idLangue, std::optional<QString> urlBase);
    static ServiceExport pourFournisseurs(qint64 idLangue);
    static ServiceExport pourGroupesAttributs(qint64 idLangue);
    static ServiceExport pourValeursAttributs(qint64 idLangue);
    static ServiceExport pourGroupesCaracteristiques(qint64 idLangue);
    static ServiceExport pourValeursCaracteristiques(qint64 idLangue);

    const QString& nomEntite() const { return _nomEntite; }
    const QStringList& entetes() const { return _entetes; }
    const QStringList& colonnesMultilingues() const { return _colonnesMultilingues; }
    bool aValeurTraduite() const { return static_cast<bool>(_valeurTraduite); }
    // The prefix, today's local date "yyyy-MM-dd", "." and the extension.
    QString nomFichier(const QString& extension) const;

    // One entity's values in the order of `entetes`; throws for an entity of another kind.
    template <typename T>
    QStringList ligne(const T& entite) const
    {
        verifierType(typeid(T));
        return _ligne(&entite);
    }
    // A multilingual column's value in a language ("" for a label it does not know).
    template <typename T>
    QString valeurTraduite(const T& entite, const QString& label, qint64 idLangue) const
    {
        verifierType(typeid(T));
        return _valeurTraduite ? _valeurTraduite(&entite, label, idLangue) : QString();
    }

    // True when a file was written, false when a dialog was cancelled. Fails with a translated
    // message on an empty list or a failed write.
    template <typename T>
    QCoro::Task<bool> exporter(QList<T> entites, QWidget* contexte) const
    {
        return _exporter(*this, source(std::move(entites)), contexte);
    }

    // The entities of one export, whatever their kind.
    struct SourceExport {
        qsizetype nombre = 0;
        std::function<QStringList(qsizetype)> ligne;
        std::function<QString(qsizetype, const QString&, qint64)> valeurTraduite;
    };

private:
    ServiceExport() = default;

    void verifierType(const std::type_info& type) const;

    template <typename T>
    SourceExport source(QList<T> entites) const
    {
        verifierType(typeid(T));
        SourceExport s;
        s.nombre = entites.size();
        s.ligne = [entites, ligne = _ligne](qsizetype i) { return ligne(&entites.at(i)); };
        if (_valeurTraduite)
            s.valeurTraduite = [entites, traduite = _valeurTraduite](qsizetype i, const QString& label, qint64 langue) {
                return traduite(&entites.at(i), label, langue);
            };
        return s;
    }

    // Rows built off the UI thread this many at a time; from this many rows, the progress shows.
    static constexpr qsizetype lignesParTranche = 2000;
    static constexpr qsizetype lignesExportLong = 5000;

    // The first text of a table too long for a workbook cell: its row (index and values) and column.
    struct TexteTropLong {
        qsizetype ligne = 0;
        qsizetype colonne = 0;
        qsizetype longueur = 0;
        QStringList valeurs;
    };

    static QCoro::Task<bool> _exporter(ServiceExport definition, SourceExport source, QWidget* contexte);
    // The shop's languages other than the selected one; none when no language is selected.
    static QCoro::Task<QList<Langue>> _autresLangues();
    // Builds the table (one more column per multilingual column and language of `autres`),
    // then writes it. A text too long for a workbook is told over `contexte` with the CSV
    // export offered; false when the user declined it or chose no path.
    static QCoro::Task<bool> _exporterTable(ServiceExport definition, SourceExport source, QList<Langue> autres,
                                            FormatExport format, std::shared_ptr<DemandeOptionsExport> demande,
                                            QWidget* contexte);
    QString _raisonTropLong(const TexteTropLong& texte, const QStringList& entetes) const;
    // Asks the path, then writes the table in the format off the UI thread; false when no path
    // was chosen.
    static QCoro::Task<bool> _ecrire(ServiceExport definition, QStringList entetes, QList<QStringList> lignes,
                                     FormatExport format, std::shared_ptr<DemandeOptionsExport> demande,
                                     QWidget* contexte);

    template <typename T>
    static ServiceExport definir(QString nomEntite, QString prefixe, QStringList entetes, QStringList multilingues,
                                 std::function<QStringList(const T&)> ligne,
                                 std::function<QString(const T&, const QString&, qint64)> traduite)
    {
        ServiceExport d;
        d._type = std::type_index(typeid(T));
        d._nomEntite = std::move(nomEntite);
        d._prefixe = std::move(prefixe);
        d._entetes = std::move(entetes);
        d._colonnesMultilingues = std::move(multilingues);
        d._ligne = [ligne = std::move(ligne)](const void* e) { return ligne(*static_cast<const T*>(e)); };
        if (traduite)
            d._valeurTraduite = [traduite = std::move(traduite)](const void* e, const QString& label, qint64 langue) {
                return traduite(*static_cast<const T*>(e), label, langue);
            };
        return d;
    }

    std::type_index _type = std::type_index(typeid(void));
    QString _nomEntite;
    QString _prefixe;
    QStringList _entetes;
    QStringList _colonnesMultilingues;
    std::function<QStringList(const void*)> _ligne;
    std::function<QString(const void*, const QString&, qint64)> _valeurTraduite;
};
