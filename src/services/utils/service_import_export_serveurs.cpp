/*
 * Writes server profiles to a JSON file the user chooses and reads them back from a picked file or
 * from the demonstration resource. Both reading methods hand the raw bytes to _lireServeurs, which
 * decodes them, has _validerStructureFichier check the form, builds the servers and then settles
 * name clashes against the saved ones. Nothing is kept between calls: the caller passes in the
 * saved servers and stores what comes back. Failures leave as ErreurSimple, with the export or
 * import message around the details, except on the demonstration road, where they pass unwrapped.
 */
#include "services/utils/service_import_export_serveurs.h"

#include "config/exceptions.h"
#include "plateforme/date_heure.h"
#include "plateforme/json_ordonne.h"
#include "plateforme/selecteur_fichiers.h"
#include "plateforme/traductions.h"
#include "services/core/noms_serveurs.h"
#include "services/utils/service_debug.h"

#include <QFile>
#include <QSaveFile>
#include <QSet>

namespace {

const QString sourceImportExportServeurs = QStringLiteral("ServiceImportExportServeurs");
// The ":/" prefix makes this a Qt resource, so QFile opens it from what the program carries and
// not from the disk.
const QString cheminServeursDemo = QStringLiteral(":/assets/samples/SERVEURS-DEMO.ostrel");

} // namespace

ServiceImportExportServeurs::ServiceImportExportServeurs(std::shared_ptr<ServiceDebug> debug,
                                                         std::shared_ptr<SelecteurFichiers> selecteur)
    : _debug(std::move(debug)), _selecteur(std::move(selecteur))
{
}

ServiceImportExportServeurs::~ServiceImportExportServeurs() = default;

QByteArray ServiceImportExportServeurs::contenuFichier(const QList<Serveur>& serveurs)
{
    QVariantList liste;
    for (const Serveur& serveur : serveurs)
        liste.append(QVariant::fromValue(serveur.versJson()));
    Ligne fichier;
    // It has to begin with "1.", the prefix _validerStructureFichier asks for, or the application
    // would refuse its own exports.
    fichier.inserer(QStringLiteral("version"), QStringLiteral("1.0"));
    fichier.inserer(QStringLiteral("dateExport"), DateHeure::maintenant().versIso8601());
    // Informative: _lireServeurs counts the entries it reads itself and does not compare them with
    // this number.
    fichier.inserer(QStringLiteral("nombreServeurs"), static_cast<qint64>(serveurs.size()));
    fichier.inserer(QStringLiteral("serveurs"), liste);
    return ecrireJson(QVariant::fromValue(fichier), true);
}

QCoro::Task<bool> ServiceImportExportServeurs::exporterServeurs(QList<Serveur> serveurs)
{
    try {
        // Thrown inside the try on purpose of form: the catch below wraps it, so the caller gets
        // "erreurs.erreur_export" with this text as its details, and no dialog opens.
        if (serveurs.isEmpty())
            throw ErreurSimple(traduire(QStringLiteral("erreurs.aucun_serveur_exporter")));
        const QStringList extensions{QStringLiteral("ostrel")};
        const std::optional<QString> chemin = co_await _selecteur->choisirFichierEnregistrement(
            QStringLiteral("Exporter la configuration des serveurs"), QStringLiteral("Quorbelin-SERVERS"), extensions);
        if (!chemin || chemin->isEmpty())
            co_return false;

        // Written aside and renamed: a failure never leaves a half file, and the secrets are
        // readable by the owner only from the first byte on (an existing file's wider mode is
        // not kept).
        QSaveFile fichier(*chemin);
        if (!fichier.open(QIODevice::WriteOnly))
            throw ErreurSimple(fichier.errorString());
        if (!fichier.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            throw ErreurSimple(fichier.errorString());
        const QByteArray contenu = contenuFichier(serveurs);
        // A short write counts as a failure too. Leaving before commit() succeeds makes QSaveFile
        // drop its temporary file, so a file already at that path keeps its former content.
        if (fichier.write(contenu) != contenu.size() || !fichier.commit())
            throw ErreurSimple(fichier.errorString());

        _debug->succes(traduire(QStringLiteral("serveurs.debug_export_succes"), {{QStringLiteral("fichier"), *chemin}}),
                       sourceImportExportServeurs);
        co_return true;
    } catch (...) {
        throw ErreurSimple(traduire(QStringLiteral("erreurs.erreur_export"),
                                    {{QStringLiteral("details"), texteErreur(std::current_exception())}}));
    }
}

QCoro::Task<ServiceImportExportServeurs::ServeursLus> ServiceImportExportServeurs::importerServeurs(
    QList<Serveur> serveursEnregistres)
{
    const QStringList extensions{QStringLiteral("ostrel"), QStringLiteral("json")};
    const std::optional<QString> chemin = co_await _selecteur->choisirFichierOuverture(extensions, std::nullopt);
    // Cancelling gives an empty result, not an error. The dialog stands outside the try below, so
    // a failure of its own is not reworded as an import error.
    if (!chemin || chemin->isEmpty())
        co_return ServeursLus{};
    try {
        QFile fichier(*chemin);
        if (!fichier.open(QIODevice::ReadOnly))
            throw ErreurSimple(fichier.errorString());
        // _lireServeurs is a plain call that ends before the co_return, so what it throws is still
        // caught here and gets the import message.
        co_return _lireServeurs(fichier.readAll(), serveursEnregistres);
    } catch (...) {
        throw ErreurSimple(traduire(QStringLiteral("erreurs.erreur_import"),
                                    {{QStringLiteral("details"), texteErreur(std::current_exception())}}));
    }
}

QCoro::Task<ServiceImportExportServeurs::ServeursLus> ServiceImportExportServeurs::chargerServeursDemoDepuisAssets(
    QList<Serveur> serveursEnregistres)
{
    QFile fichier(cheminServeursDemo);
    if (!fichier.open(QIODevice::ReadOnly))
        throw ErreurSimple(fichier.errorString());
    co_return _lireServeurs(fichier.readAll(), serveursEnregistres);
}

ServiceImportExportServeurs::ServeursLus ServiceImportExportServeurs::_lireServeurs(
    const QByteArray& texte, const QList<Serveur>& serveursEnregistres)
{
    QString erreurLecture;
    const QVariant valeur = lireJson(texte, &erreurLecture);
    if (!valeur.isValid())
        throw ErreurSimple(erreurLecture);
    // The root must be an object. A bare array such as [{...}] is valid JSON but is refused with
    // the same message as a file without its list.
    if (valeur.metaType() != QMetaType::fromType<Ligne>())
        throw ErreurSimple(traduire(QStringLiteral("erreurs.fichier_invalide_serveurs_manquant")));
    const Ligne fichier = valeur.value<Ligne>();
    _validerStructureFichier(fichier);

    QList<Serveur> serveurs;
    for (const QVariant& element : fichier.valeur(QStringLiteral("serveurs")).toList()) {
        if (element.metaType() != QMetaType::fromType<Ligne>())
            continue;
        try {
            serveurs.append(Serveur::depuisJson(element.value<Ligne>()));
        } catch (const std::exception&) {
            // An entry that cannot be read is left out; the count below tells what was read.
        }
    }
    // A server already saved under its identifier is left out by the caller and keeps its
    // name; a new one must not take a name that is saved or taken earlier in the file.
    QSet<QString> identifiantsEnregistres;
    // Identity goes by identifier, not by name: a saved server renamed since the export is still
    // recognised.
    for (const Serveur& s : serveursEnregistres)
        identifiantsEnregistres.insert(s.identifiant);
    QStringList pris = NomsServeurs::noms(serveursEnregistres);
    QStringList renommages;
    // With "Nord" saved and two new servers named "Nord" in the file, the first becomes "Nord (2)"
    // and the second finds both names taken. Servers already saved stay in the result under the
    // name the file gives them, and that name is not reserved.
    for (Serveur& s : serveurs) {
        if (identifiantsEnregistres.contains(s.identifiant))
            continue;
        const QString libre = NomsServeurs::premierNomLibre(s.nom, pris);
        if (libre != s.nom) {
            renommages.append(traduire(QStringLiteral("serveurs.import_nom_renomme"),
                                       {{QStringLiteral("nom"), s.nom}, {QStringLiteral("nouveau_nom"), libre}}));
            s.nom = libre;
        }
        // The final name is reserved, after any renaming, so that the next entries are compared
        // with what this one is really called.
        pris.append(s.nom);
    }
    // The number covers the entries that are already saved as well, since they are part of the
    // result.
    _debug->succes(traduire(QStringLiteral("serveurs.debug_import_succes"),
                            {{QStringLiteral("count"), serveurs.size()}, {QStringLiteral("nombre"), serveurs.size()}}),
                   sourceImportExportServeurs);
    for (const QString& renommage : renommages)
        _debug->info(renommage, sourceImportExportServeurs);
    return ServeursLus{serveurs, renommages};
}

void ServiceImportExportServeurs::_validerStructureFichier(const Ligne& fichier)
{
    if (!fichier.contient(QStringLiteral("serveurs")))
        throw ErreurSimple(traduire(QStringLiteral("erreurs.fichier_invalide_serveurs_manquant")));
    // Checked here because toList() on a value of another type gives an empty list: "serveurs":
    // "x" would otherwise pass for a file without servers.
    if (fichier.valeur(QStringLiteral("serveurs")).metaType() != QMetaType::fromType<QVariantList>())
        throw ErreurSimple(traduire(QStringLiteral("erreurs.fichier_invalide_serveurs_liste")));
    const QVariant version = fichier.valeur(QStringLiteral("version"));
    // A file with no version, or a null one, is accepted as it is.
    if (!version.isValid() || version.isNull() || version.metaType() == QMetaType::fromType<std::nullptr_t>())
        return;
    const QString texteVersion = version.metaType() == QMetaType::fromType<QString>() ? version.toString() : QString();
    // "1.0" and "1.12" pass; "2.0", "10.0" and a bare "1" do not, nor does the number 1.0, because
    // the version has to be a string.
    if (version.metaType() != QMetaType::fromType<QString>() || !texteVersion.startsWith(QStringLiteral("1.")))
        throw ErreurSimple(traduire(QStringLiteral("erreurs.fichier_version_incompatible"),
                                    {{QStringLiteral("version"), version.toString()}}));
}
