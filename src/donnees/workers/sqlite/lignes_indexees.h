#pragma once
// The one reader of the local database. Read statements run straight on the driver's SQLite
// handle when it belongs to the system's SQLite library (the one we link): Qt's driver names
// every "?" and SQLite looks named placeholders up one by one, so an IN list of 10,000 ids costs
// seconds through QSqlQuery and milliseconds here. When the handle belongs to another SQLite
// build, statements go through Qt's driver instead, with a warning: slower, never wrong.
// The rows come in three shapes: one flat list of values sharing one column index (the
// product read, which looks columns up once per statement), entities built straight from each
// row (large lists of customers and orders), and row maps sharing one key index (every other
// read, through BaseSqlite::requete). The shop's MySQL results (ResultatMysql) hold their rows
// in the flat shape as well.
#include "donnees/workers/sqlite/base_sqlite.h"
#include "entites/vue_ligne.h"
#include "plateforme/map_ordonnee.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

class QSqlQuery;
struct sqlite3;
struct sqlite3_stmt;

// The row a read statement stands on, while it is read. Column names are those Qt's driver
// gives (no quotes, no table part); SQL NULL is an invalid QVariant.
class LigneCourante {
public:
    int nombreColonnes() const { return static_cast<int>(_noms.size()); }
    const QStringList& noms() const { return _noms; }
    QVariant valeur(int colonne) const;
    // Strict reads of one column, as lecture_stricte's: nothing for NULL or the index -1, and
    // ErreurTypeValeur naming the column for a value of another kind. Taken straight from the
    // statement, without a QVariant in between.
    std::optional<QString> texte(int colonne) const;
    // texte, but `connu` itself (its storage shared) when the column holds that same text: a
    // large text read twice is then held once.
    std::optional<QString> texteOuConnu(int colonne, const std::optional<QString>& connu) const;
    std::optional<qint64> entier(int colonne) const;
    std::optional<double> reel(int colonne) const;
    // The last column of that name (a row map keeps the later of two columns of one name), -1
    // when the statement has none.
    int indice(const QString& nom) const { return _indices.value(nom, -1); }
    // The row as the entities' row readers take it: straight from the statement when it runs
    // on the raw handle.
    VueLigne vue() const { return VueLigne(this, &lireParNom, _instruction ? &lireBruteParNom : nullptr); }

private:
    friend class LignesIndexees;
    static QVariant lireParNom(const void* ligne, const QString& nom);
    static ValeurBrute lireBruteParNom(const void* ligne, const QString& nom);
    // The column's value on the raw handle.
    ValeurBrute brute(int colonne) const;
    int indiceDemande(const QString& nom) const;
    void nommer(QStringList noms);
    void lire(const std::function<void(const LigneCourante&)>& ligne);

    // The columns the first row was asked for, in order: the next rows are asked the same names
    // in the same order, found again without hashing each name.
    struct Demande {
        QString nom;
        int indice;
    };

    sqlite3_stmt* _instruction = nullptr;
    QSqlQuery* _requete = nullptr;
    QStringList _noms;
    QHash<QString, int> _indices;
    mutable QList<Demande> _demandes;
    // Per column, the text the row before gave the entities' readers (see ValeurBrute).
    mutable QList<QString> _textesPrecedents;
    mutable qsizetype _prochaine = 0;
    bool _premiereLigne = true;
};

class LignesIndexees {
public:
    LignesIndexees() = default;
    // No rows yet: ajouterValeur gives them, one value per column, row after row.
    explicit LignesIndexees(QStringList colonnes);
    // `valeurs` holds the rows one after another, each with one value per column.
    LignesIndexees(QStringList colonnes, const QList<QVariant>& valeurs);

    // The next value, moved into place: the rows are never copied once read.
    void ajouterValeur(QVariant valeur);

    // Runs the statement on the database thread, outside any transaction.
    static QCoro::Task<LignesIndexees> lire(std::shared_ptr<BaseSqlite> base, QString sql, QVariantList valeurs = {});
    // lire with the "%1" of `sql` replaced by one "?" per id, bound after `avant`.
    static QCoro::Task<LignesIndexees> lireParIds(std::shared_ptr<BaseSqlite> base, QString sql, QList<qint64> ids,
                                                  QVariantList avant = {});

    // Runs the statement on the database thread and builds one value per row, there, from the
    // row itself: no copy of the rows is kept. `construire` must not touch objects of the
    // calling thread.
    template <typename T>
    static QCoro::Task<QList<T>> lireEntites(std::shared_ptr<BaseSqlite> base, QString sql, QVariantList valeurs,
                                             std::function<T(const VueLigne&)> construire)
    {
        auto resultat = std::make_shared<QList<T>>();
        std::function<QVariant(ConnexionSqlite&)> travail = [resultat, sql, valeurs, construire](ConnexionSqlite& cx) {
            if constexpr (QTypeInfo<T>::isRelocatable) {
                // Moved once, into the list: its growth moves bytes.
                parcourir(cx, sql, valeurs,
                          [&](const LigneCourante& ligne) { resultat->append(construire(ligne.vue())); });
            } else {
                // Entities are large: gathered in blocks, then moved once into a list of the
                // right size, rather than moved again at every growth of one list.
                QList<QList<T>> blocs;
                qsizetype nombre = 0;
                parcourir(cx, sql, valeurs, [&](const LigneCourante& ligne) {
                    if (blocs.isEmpty() || blocs.last().size() == tailleBloc) {
                        blocs.append(QList<T>());
                        blocs.last().reserve(tailleBloc);
                    }
                    blocs.last().append(construire(ligne.vue()));
                    ++nombre;
                });
                resultat->reserve(nombre);
                for (QList<T>& bloc : blocs) {
                    for (T& entite : bloc)
                        resultat->append(std::move(entite));
                    bloc.clear();
                }
            }
            return QVariant();
        };
        // Named: a closure temporary inside co_await is destroyed twice by GCC 12.
        co_await base->sansTransaction(std::move(travail));
        co_return std::move(*resultat);
    }

    // Runs the statement on the database thread and hands each row to `ligne` there, as it is
    // read: no copy of the rows is kept. The caller awaits meanwhile; `ligne` must not touch
    // what other threads use.
    static QCoro::Task<> parcourirSur(std::shared_ptr<BaseSqlite> base, QString sql, QVariantList valeurs,
                                      std::function<void(const LigneCourante&)> ligne);
    // parcourirSur with the "%1" of `sql` replaced by one "?" per id, bound after `avant`.
    static QCoro::Task<> parcourirParIds(std::shared_ptr<BaseSqlite> base, QString sql, QList<qint64> ids,
                                         QVariantList avant, std::function<void(const LigneCourante&)> ligne);

    // True when reads run straight on the driver's handle (the driver uses the system's SQLite).
    static bool lectureDirecte(ConnexionSqlite& connexion);
    // The driver's handle when statements may run straight on it, else null.
    static sqlite3* poigneeDirecte(ConnexionSqlite& connexion);
    // On the database thread, inside a job: every row handed in order to `ligne`.
    static void parcourir(ConnexionSqlite& connexion, const QString& sql, const QVariantList& valeurs,
                          const std::function<void(const LigneCourante&)>& ligne);
    // On the database thread: the rows as row maps, keys in column order, sharing one key index.
    static QList<Ligne> lireLignesSur(ConnexionSqlite& connexion, const QString& sql, const QVariantList& valeurs);

    // The first column of that name, -1 when the statement has none.
    int indice(const QString& nom) const { return _indices.value(nom, -1); }
    qsizetype taille() const { return _lignes; }
    bool estVide() const { return _lignes == 0; }
    // The value at a row and column index; invalid for the index -1.
    const QVariant& valeur(qsizetype ligne, int colonne) const
    {
        static const QVariant absente;
        if (colonne < 0)
            return absente;
        const qsizetype i = ligne * _colonnes.size() + colonne;
        return _blocs.at(i / tailleBloc).at(i % tailleBloc);
    }
    const QStringList& colonnes() const { return _colonnes; }

private:
    // The values are kept in blocks: a large read never moves what it has already read.
    static constexpr qsizetype tailleBloc = 1024;

    void nommer(QStringList colonnes);

    QStringList _colonnes;
    // Each name's first column: rows are read by name, column after column.
    QHash<QString, int> _indices;
    qsizetype _lignes = 0;
    QList<QList<QVariant>> _blocs;
};
