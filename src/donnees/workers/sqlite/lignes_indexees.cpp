/*
 * Runs read statements on a SQLite connection and hands their rows to a callback. The readers here
 * all end in parcourir, which picks between the driver's raw handle and a QSqlQuery, binds the
 * values, names the columns and steps through the result. One LigneCourante serves the whole
 * result while the cursor moves under it, so a callback must not keep a reference to it. The
 * asynchronous readers wrap parcourir in a job given to the base, and rows come back through a
 * shared result or the caller's own callback.
 */
#include "donnees/workers/sqlite/lignes_indexees.h"

#include "config/exceptions.h"
#include "donnees/workers/sqlite/helper_worker_sqlite.h"
#include "donnees/workers/sqlite/lecture_stricte.h"
#include "entites/lecture_valeurs.h"
#include "plateforme/localisateur_services.h"
#include "plateforme/traductions.h"
#include "services/utils/service_debug.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <dlfcn.h>
#include <sqlite3.h>

namespace {

// Calling the system library on a handle made by another SQLite build would read a structure of
// another layout. The driver is on the system library when its plugin resolves our SQLite
// functions to the very ones we call.
bool piloteSurSqliteDuSysteme(const QSqlDriver* pilote)
{
    // The driver's class lives in the plugin: its virtual table tells which file that is.
    Dl_info info{};
    const void* tableVirtuelle = *reinterpret_cast<const void* const*>(pilote);
    if (dladdr(tableVirtuelle, &info) == 0 || !info.dli_fname)
        return false;
    // RTLD_NOLOAD gives a handle only for a file that is already loaded, so asking the question
    // loads nothing. The handle counts as one more reference, which dlclose drops below; the
    // driver in use keeps the plugin in memory.
    void* plugin = dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
    if (!plugin)
        return false;
    // The search covers the plugin, then the libraries it depends on. A plugin linked to the
    // system library yields the address we call ourselves; one carrying its own SQLite yields
    // another address, or null when it hides its symbols, and both count as a refusal.
    void* fonction = dlsym(plugin, "sqlite3_libversion_number");
    dlclose(plugin);
    return fonction && fonction == reinterpret_cast<void*>(&sqlite3_libversion_number);
}

void signalerLectureParPilote()
{
    // Reported on the main thread, where the debug log lives.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [] {
            const QString message = traduire(QStringLiteral("workers.lecture_rapide_refusee"));
            // Looked up when the queued call runs, not when it is posted. With no debug service
            // registered by then, the message still reaches Qt's log.
            if (LocalisateurServices::instance().estEnregistre<ServiceDebug>())
                obtenirInstance<ServiceDebug>()->avertissement(message, QStringLiteral("LignesIndexees"));
            else
                qWarning("%s", qPrintable(message));
        },
        Qt::QueuedConnection);
}

// The driver's SQLite handle when statements may run straight on it, else nothing. The driver
// plugin is the same for the whole process: decided once.
sqlite3* poigneeDuSysteme(ConnexionSqlite& connexion)
{
    const QSqlDriver* pilote = connexion.qsql().driver();
    // The initialiser of a local static runs once, even with several threads arriving together.
    // The driver of the first connection therefore answers for all later ones, and the warning is
    // posted at most once.
    static const bool surSysteme = [pilote] {
        const bool oui = piloteSurSqliteDuSysteme(pilote);
        if (!oui)
            signalerLectureParPilote();
        return oui;
    }();
    if (!surSysteme)
        return nullptr;
    const QVariant h = pilote->handle();
    // The type name is checked before the variant's bytes are read as a pointer. An invalid or
    // foreign handle gives null, which sends the read through QSqlQuery instead. constData points
    // at the stored pointer, hence the extra dereference.
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(h.constData());
}

// Call it right after the failing SQLite call: sqlite3_errmsg describes the latest error on the
// connection, and another call could replace it. The text is copied before the throw, so the
// statement can be released while the exception unwinds.
[[noreturn]] void echouerBrut(sqlite3* db, const QString& sql)
{
    throw ErreurSimple(texteErreurInstruction(QString::fromUtf8(sqlite3_errmsg(db)), sql));
}

// The binding of Qt's driver: NULL for a missing value or a null text.
void lierValeurBrute(sqlite3* db, const QString& sql, sqlite3_stmt* instruction, int indice, const QVariant& v)
{
    int rc = SQLITE_OK;
    // An empty text that is not null passes this test and is bound as '' further down, not as
    // NULL.
    if (lecture::estNul(v) || (v.typeId() == QMetaType::QString && v.toString().isNull())) {
        rc = sqlite3_bind_null(instruction, indice);
    } else if (v.typeId() == QMetaType::Bool || lecture::estTypeEntier(v)) {
        // Booleans become 0 or 1. Integers stay on 64 bits: as doubles, those beyond 2^53 could
        // lose their last digits.
        rc = sqlite3_bind_int64(instruction, indice, v.toLongLong());
    } else if (lecture::estTypeNombre(v)) {
        rc = sqlite3_bind_double(instruction, indice, v.toDouble());
    } else if (v.typeId() == QMetaType::QByteArray) {
        const QByteArray octets = v.toByteArray();
        // SQLITE_TRANSIENT makes SQLite take its own copy. The local buffer is gone at the end of
        // this block, well before the statement is stepped.
        rc = sqlite3_bind_blob(instruction, indice, octets.constData(), static_cast<int>(octets.size()),
                               SQLITE_TRANSIENT);
    } else {
        // Any type not matched above is bound as its text form.
        const QByteArray texte = v.toString().toUtf8();
        rc = sqlite3_bind_text(instruction, indice, texte.constData(), static_cast<int>(texte.size()),
                               SQLITE_TRANSIENT);
    }
    if (rc != SQLITE_OK)
        echouerBrut(db, sql);
}

// The name Qt's driver gives a column: without quotes nor the part up to the last point.
QString nomColonne(const char* brut)
{
    // For example "p"."nom" becomes p.nom, then nom. Without a point lastIndexOf gives -1, so mid
    // starts at 0 and the whole name is kept.
    QString nom = QString::fromUtf8(brut);
    nom.remove(QLatin1Char('"'));
    return nom.mid(nom.lastIndexOf(QLatin1Char('.')) + 1);
}

} // namespace

ValeurBrute LigneCourante::brute(int colonne) const
{
    // The column is looked up once and its value read in place: every sqlite3_column_* call
    // looks it up again. The statement lives and dies on the database thread, which alone
    // uses the connection.
    sqlite3_value* valeur = sqlite3_column_value(_instruction, colonne);
    ValeurBrute v;
    switch (sqlite3_value_type(valeur)) {
    case SQLITE_INTEGER:
        v.sorte = ValeurBrute::Sorte::entier;
        v.entier = sqlite3_value_int64(valeur);
        break;
    case SQLITE_FLOAT:
        v.sorte = ValeurBrute::Sorte::reel;
        v.reel = sqlite3_value_double(valeur);
        break;
    case SQLITE_TEXT:
        v.sorte = ValeurBrute::Sorte::texte;
        // The text is asked for before its size: sqlite3_value_text settles the UTF-8 form, and
        // sqlite3_value_bytes then counts the bytes of that form. The pointer belongs to SQLite
        // and holds until the statement is stepped, reset or finalized, so nothing may keep it
        // past the current row.
        v.donnees = reinterpret_cast<const char*>(sqlite3_value_text(valeur));
        v.taille = sqlite3_value_bytes(valeur);
        break;
    case SQLITE_BLOB:
        v.sorte = ValeurBrute::Sorte::octets;
        v.donnees = static_cast<const char*>(sqlite3_value_blob(valeur));
        v.taille = sqlite3_value_bytes(valeur);
        break;
    // SQL NULL: the value stays as it was constructed.
    default:
        break;
    }
    return v;
}

// The index must be that of a real column. Unlike texte, entier and reel, this read does not test
// for -1; lireParNom does so before calling it.
QVariant LigneCourante::valeur(int colonne) const
{
    if (_instruction)
        return brute(colonne).variant();
    const QVariant v = _requete->value(colonne);
    // SQL NULL is an invalid QVariant, whatever the column's declared type.
    return v.isNull() ? QVariant() : v;
}

std::optional<QString> LigneCourante::texte(int colonne) const
{
    if (colonne < 0)
        return std::nullopt;
    if (!_instruction)
        return lecture_stricte::texte(valeur(colonne), _noms.at(colonne));
    // Nothing is converted: an integer 42 in the column throws an error with the column's name
    // instead of giving "42".
    const ValeurBrute v = brute(colonne);
    switch (v.sorte) {
    case ValeurBrute::Sorte::nulle:
        return std::nullopt;
    case ValeurBrute::Sorte::texte:
        return v.texte();
    default:
        throw ErreurTypeValeur(_noms.at(colonne), ErreurTypeValeur::Attendu::texte);
    }
}

std::optional<QString> LigneCourante::texteOuConnu(int colonne, const std::optional<QString>& connu) const
{
    if (connu && colonne >= 0 && _instruction) {
        const ValeurBrute v = brute(colonne);
        // The UTF-8 bytes in the statement are compared with the known UTF-16 text without
        // building a QString, so an unchanged text costs no allocation. A different text, a NULL
        // or a wrong kind falls through to texte, which decides as usual.
        if (v.sorte == ValeurBrute::Sorte::texte && QAnyStringView::equal(QUtf8StringView(v.donnees, v.taille), *connu))
            return connu;
    }
    return texte(colonne);
}

std::optional<qint64> LigneCourante::entier(int colonne) const
{
    if (colonne < 0)
        return std::nullopt;
    if (!_instruction)
        return lecture_stricte::entier(valeur(colonne), _noms.at(colonne));
    const ValeurBrute v = brute(colonne);
    switch (v.sorte) {
    case ValeurBrute::Sorte::nulle:
        return std::nullopt;
    case ValeurBrute::Sorte::entier:
        return v.entier;
    // A real is refused even when it is whole: 3.0 throws rather than giving 3.
    default:
        throw ErreurTypeValeur(_noms.at(colonne), ErreurTypeValeur::Attendu::entier);
    }
}

std::optional<double> LigneCourante::reel(int colonne) const
{
    if (colonne < 0)
        return std::nullopt;
    if (!_instruction)
        return lecture_stricte::reel(valeur(colonne), _noms.at(colonne));
    const ValeurBrute v = brute(colonne);
    switch (v.sorte) {
    case ValeurBrute::Sorte::nulle:
        return std::nullopt;
    // An integer is accepted here, since SQLite stores a whole number such as 5.0 as the integer 5
    // in a column of numeric affinity.
    case ValeurBrute::Sorte::entier:
        return static_cast<double>(v.entier);
    case ValeurBrute::Sorte::reel:
        return v.reel;
    default:
        throw ErreurTypeValeur(_noms.at(colonne), ErreurTypeValeur::Attendu::reel);
    }
}

// Finds a column by replaying the requests of the first row. That row looks each name up and
// records it, absent names included with their -1. If it asked for id, nom, prix and a later row
// asks for id, prix, the second request does not match nom: it goes through the hash and
// _prochaine stays on nom. A change of order thus costs time but still gives the right column.
int LigneCourante::indiceDemande(const QString& nom) const
{
    if (_premiereLigne) {
        const int colonne = indice(nom);
        _demandes.append({nom, colonne});
        return colonne;
    }
    if (_prochaine < _demandes.size()) {
        const Demande& attendue = _demandes.at(_prochaine);
        // The names are mostly literals: the same characters at the same place.
        if (attendue.nom.constData() == nom.constData() ? attendue.nom.size() == nom.size() : attendue.nom == nom) {
            ++_prochaine;
            return attendue.indice;
        }
    }
    return indice(nom);
}

QVariant LigneCourante::lireParNom(const void* ligne, const QString& nom)
{
    // The untyped pointer must be the LigneCourante that vue() put in the VueLigne. A missing
    // column reads like a NULL one: an invalid QVariant.
    const auto* courante = static_cast<const LigneCourante*>(ligne);
    const int colonne = courante->indiceDemande(nom);
    return colonne < 0 ? QVariant() : courante->valeur(colonne);
}

ValeurBrute LigneCourante::lireBruteParNom(const void* ligne, const QString& nom)
{
    const auto* courante = static_cast<const LigneCourante*>(ligne);
    const int colonne = courante->indiceDemande(nom);
    if (colonne < 0)
        return ValeurBrute();
    ValeurBrute v = courante->brute(colonne);
    // Text values carry the address of their column's slot, where the previous row's text can be
    // found. The address holds through the whole result because the slots are sized in nommer,
    // before the first row.
    if (v.sorte == ValeurBrute::Sorte::texte)
        v.precedent = &courante->_textesPrecedents[colonne];
    return v;
}

// Every row starts the replay of requests from the beginning. The first-row flag drops only after
// the callback returns, so that all the requests of that row are recorded.
void LigneCourante::lire(const std::function<void(const LigneCourante&)>& ligne)
{
    _prochaine = 0;
    ligne(*this);
    _premiereLigne = false;
}

void LigneCourante::nommer(QStringList noms)
{
    _noms = std::move(noms);
    // A later insertion overwrites an earlier one: with columns id, nom, id, the name id leads to
    // 2. LignesIndexees::nommer keeps 0 for the same columns.
    for (int i = 0; i < _noms.size(); ++i)
        _indices.insert(_noms.at(i), i);
    _textesPrecedents.resize(_noms.size());
}

bool LignesIndexees::lectureDirecte(ConnexionSqlite& connexion)
{
    // The first call in the process may settle the question for all connections, and post the
    // warning.
    return poigneeDuSysteme(connexion) != nullptr;
}

sqlite3* LignesIndexees::poigneeDirecte(ConnexionSqlite& connexion)
{
    return poigneeDuSysteme(connexion);
}

void LignesIndexees::parcourir(ConnexionSqlite& connexion, const QString& sql, const QVariantList& valeurs,
                               const std::function<void(const LigneCourante&)>& ligne)
{
    LigneCourante courante;
    if (sqlite3* db = poigneeDuSysteme(connexion)) {
        // A statement kept by the connection, else one of its own.
        struct Instruction {
            ConnexionSqlite& connexion;
            const QString& sql;
            sqlite3_stmt* instruction = nullptr;
            bool gardee = false;
            // Runs on every way out, including an exception from the callback. Finalizing a null
            // statement does nothing, so a failed preparation needs no case of its own.
            ~Instruction()
            {
                if (gardee)
                    connexion.rendreInstruction(sql, instruction);
                else
                    sqlite3_finalize(instruction);
            }
        } f{connexion, sql, connexion.emprunterInstruction(db, sql)};
        // Set before preparing: a statement compiled below is ours to finalize and must not be
        // given to the connection.
        f.gardee = f.instruction != nullptr;
        if (!f.gardee) {
            const QByteArray texte = sql.toUtf8();
            if (sqlite3_prepare_v2(db, texte.constData(), static_cast<int>(texte.size()), &f.instruction, nullptr)
                != SQLITE_OK)
                echouerBrut(db, sql);
        }
        // SQLite numbers parameters from 1, so valeurs.at(0) goes to the first "?". A value beyond
        // the last placeholder makes the binding fail, and the read throws.
        for (qsizetype i = 0; i < valeurs.size(); ++i)
            lierValeurBrute(db, sql, f.instruction, static_cast<int>(i + 1), valeurs.at(i));
        QStringList noms;
        for (int i = 0; i < sqlite3_column_count(f.instruction); ++i)
            noms.append(nomColonne(sqlite3_column_name(f.instruction, i)));
        courante.nommer(std::move(noms));
        // From here on the row reads from the raw statement; left null, it would turn to _requete,
        // which is not set on this path.
        courante._instruction = f.instruction;
        int rc = SQLITE_ROW;
        while ((rc = sqlite3_step(f.instruction)) == SQLITE_ROW)
            courante.lire(ligne);
        // SQLITE_DONE is the one normal end. On any other code the callback may already have
        // received some rows, so a caller must not take what it gathered before the throw for a
        // full result.
        if (rc != SQLITE_DONE)
            echouerBrut(db, sql);
        return;
    }

    QSqlQuery q(connexion.qsql());
    // Must come before exec: the driver then need not keep past rows for moving backwards.
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw ErreurSimple(texteErreurInstruction(q.lastError().text(), sql));
    for (const QVariant& v : valeurs)
        q.addBindValue(v);
    if (!q.exec())
        throw ErreurSimple(texteErreurInstruction(q.lastError().text(), sql));
    const QSqlRecord enregistrement = q.record();
    QStringList noms;
    for (int i = 0; i < enregistrement.count(); ++i)
        noms.append(enregistrement.fieldName(i));
    courante.nommer(std::move(noms));
    courante._requete = &q;
    while (q.next())
        courante.lire(ligne);
    // next() returns false at the end and on an error alike; lastError tells them apart.
    if (q.lastError().isValid())
        throw ErreurSimple(texteErreurInstruction(q.lastError().text(), sql));
}

QList<Ligne> LignesIndexees::lireLignesSur(ConnexionSqlite& connexion, const QString& sql, const QVariantList& valeurs)
{
    QList<Ligne> lignes;
    Ligne modele;               // every key once, in column order
    QList<int> colonneParPlace; // for each key, the column whose value it holds
    parcourir(connexion, sql, valeurs, [&](const LigneCourante& ligne) {
        // The model is built on the first row, so an empty result never needs it. Columns id, nom,
        // id give the keys id, nom and the places 2, 1: a repeated name keeps its first position
        // but takes its last column's value.
        if (lignes.isEmpty()) {
            for (const QString& nom : ligne.noms()) {
                if (!modele.contient(nom)) {
                    modele.inserer(nom, QVariant());
                    colonneParPlace.append(ligne.indice(nom));
                }
            }
        }
        // Entries follow the model's order exactly, as the row is built on the model's keys.
        QList<Ligne::Entree> entrees;
        entrees.reserve(colonneParPlace.size());
        for (qsizetype place = 0; place < colonneParPlace.size(); ++place)
            entrees.emplaceBack(modele.entrees().at(place).first, ligne.valeur(colonneParPlace.at(place)));
        lignes.append(Ligne::surLesClesDe(modele, std::move(entrees)));
    });
    return lignes;
}

LignesIndexees::LignesIndexees(QStringList colonnes)
{
    nommer(std::move(colonnes));
}

LignesIndexees::LignesIndexees(QStringList colonnes, const QList<QVariant>& valeurs)
{
    // Names come first: ajouterValeur derives the number of rows from the number of columns, and
    // without names the count would stay 0.
    nommer(std::move(colonnes));
    for (const QVariant& valeur : valeurs)
        ajouterValeur(valeur);
}

void LignesIndexees::nommer(QStringList colonnes)
{
    _colonnes = std::move(colonnes);
    _indices.clear();
    // From the last: of two columns of one name, the first is the one kept.
    for (int c = static_cast<int>(_colonnes.size()) - 1; c >= 0; --c)
        _indices.insert(_colonnes.at(c), c);
}

void LignesIndexees::ajouterValeur(QVariant valeur)
{
    // A full block is left alone and a new one is reserved at its full size, so appending never
    // reallocates a block's values.
    if (_blocs.isEmpty() || _blocs.last().size() == tailleBloc) {
        _blocs.append(QList<QVariant>());
        _blocs.last().reserve(tailleBloc);
    }
    _blocs.last().append(std::move(valeur));
    // Whole rows only, by integer division. With 3 columns, one full block and 1 more value make
    // 1025 / 3 = 341 rows; the next value completes row 342.
    if (!_colonnes.isEmpty())
        _lignes = ((_blocs.size() - 1) * tailleBloc + _blocs.last().size()) / _colonnes.size();
}

QCoro::Task<LignesIndexees> LignesIndexees::lire(std::shared_ptr<BaseSqlite> base, QString sql, QVariantList valeurs)
{
    // Shared by the coroutine and the job: the job fills it, and the coroutine moves it out once
    // the job has been awaited.
    auto resultat = std::make_shared<LignesIndexees>();
    std::function<QVariant(ConnexionSqlite&)> travail = [resultat, sql, valeurs](ConnexionSqlite& connexion) -> QVariant {
        LignesIndexees& l = *resultat;
        parcourir(connexion, sql, valeurs, [&l](const LigneCourante& ligne) {
            // True before the very first value alone. With no rows the names are never set, so
            // colonnes() is empty and indice gives -1 for any name.
            if (l._lignes == 0 && l._blocs.isEmpty())
                l.nommer(ligne.noms());
            for (int c = 0; c < ligne.nombreColonnes(); ++c)
                l.ajouterValeur(ligne.valeur(c));
        });
        return {};
    };
    // Named: a closure temporary inside co_await is destroyed twice by GCC 12.
    co_await base->sansTransaction(std::move(travail));
    co_return std::move(*resultat);
}

QCoro::Task<> LignesIndexees::parcourirSur(std::shared_ptr<BaseSqlite> base, QString sql, QVariantList valeurs,
                                           std::function<void(const LigneCourante&)> ligne)
{
    std::function<QVariant(ConnexionSqlite&)> travail = [sql, valeurs, ligne](ConnexionSqlite& connexion) -> QVariant {
        parcourir(connexion, sql, valeurs, ligne);
        return {};
    };
    // Named: a closure temporary inside co_await is destroyed twice by GCC 12.
    co_await base->sansTransaction(std::move(travail));
}

QCoro::Task<> LignesIndexees::parcourirParIds(std::shared_ptr<BaseSqlite> base, QString sql, QList<qint64> ids,
                                              QVariantList avant, std::function<void(const LigneCourante&)> ligne)
{
    // The placeholders of avant must stand before the "%1" in the text. With avant holding 5 and
    // ids 7 and 8, the values are bound as 5, 7, 8.
    avant.append(HelperWorkerSqlite::valeursIds(ids));
    co_await parcourirSur(std::move(base), sql.arg(HelperWorkerSqlite::marqueurs(ids.size())), std::move(avant),
                          std::move(ligne));
}

QCoro::Task<LignesIndexees> LignesIndexees::lireParIds(std::shared_ptr<BaseSqlite> base, QString sql, QList<qint64> ids,
                                                       QVariantList avant)
{
    // Same binding order as parcourirParIds, but the rows are kept and returned.
    avant.append(HelperWorkerSqlite::valeursIds(ids));
    co_return co_await lire(std::move(base), sql.arg(HelperWorkerSqlite::marqueurs(ids.size())), std::move(avant));
}
