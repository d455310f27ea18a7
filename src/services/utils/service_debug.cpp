/*
 * Collects messages in a capped list, broadcasts each one and copies some of them to the console.
 * The level methods all go through ajouterMessage, which stamps, stores, prints and signals in
 * that order. Operations on the log itself, such as clearing or copying it, report their outcome
 * by adding a message to the same list, so they change what they have just handled. The helpers at
 * the top only format dates, values and data for the text export.
 */
#include "services/utils/service_debug.h"

#include "config/exceptions.h"
#include "plateforme/journal_console.h"
#include "plateforme/presse_papiers.h"
#include "plateforme/traductions.h"
#include "plateforme/uuid.h"

namespace {

QString deuxChiffresHorodatage(int valeur)
{
    // Pads with zeros on the left: 7 gives "07", while a number of two digits stays as it is.
    return QStringLiteral("%1").arg(valeur, 2, 10, QLatin1Char('0'));
}

QString troisChiffresHorodatage(int valeur)
{
    return QStringLiteral("%1").arg(valeur, 3, 10, QLatin1Char('0'));
}

// "2025-03-05 09:07:02.123", with three more digits only when the microseconds are not zero.
QString dateExport(const DateHeure& date)
{
    QString texte = QStringLiteral("%1-%2-%3 %4:%5:%6.%7")
                        .arg(QStringLiteral("%1").arg(date.annee(), 4, 10, QLatin1Char('0')),
                             deuxChiffresHorodatage(date.mois()), deuxChiffresHorodatage(date.jour()),
                             deuxChiffresHorodatage(date.heure()), deuxChiffresHorodatage(date.minute()),
                             deuxChiffresHorodatage(date.seconde()), troisChiffresHorodatage(date.milliseconde()));
    // The extra digits follow the milliseconds directly: 123 ms and 45 µs end in ".123045".
    if (date.microseconde() != 0)
        texte += troisChiffresHorodatage(date.microseconde());
    return texte;
}

QString texteValeur(const QVariant& valeur)
{
    // An absent value is written out as "null", so the export tells it apart from an empty text.
    if (!valeur.isValid() || valeur.isNull())
        return QStringLiteral("null");
    return valeur.toString();
}

// "{cle: valeur, autre: valeur}" in insertion order.
QString texteDonnees(const Ligne& donnees)
{
    QStringList entrees;
    for (const auto& [cle, valeur] : donnees)
        entrees.append(cle + QStringLiteral(": ") + texteValeur(valeur));
    return QLatin1Char('{') + entrees.join(QStringLiteral(", ")) + QLatin1Char('}');
}

const QString sourceService = QStringLiteral("ServiceDebug");

} // namespace

QString libelleNiveau(NiveauDebug niveau)
{
    // There is no default branch, so a compiler that checks enum switches can point here when a
    // level is added without its label.
    switch (niveau) {
    case NiveauDebug::info: return traduire(QStringLiteral("debug.niveaux.info"));
    case NiveauDebug::succes: return traduire(QStringLiteral("debug.niveaux.succes"));
    case NiveauDebug::avertissement: return traduire(QStringLiteral("debug.niveaux.avertissement"));
    case NiveauDebug::erreur: return traduire(QStringLiteral("debug.niveaux.erreur"));
    case NiveauDebug::critique: return traduire(QStringLiteral("debug.niveaux.critique"));
    case NiveauDebug::debug: return traduire(QStringLiteral("debug.niveaux.debug"));
    }
    // Reached only by a value outside the listed levels; the label is then empty.
    return {};
}

QString MessageDebug::messageComplet() const
{
    // The label is translated at each call, so an older message follows the interface language of
    // the moment it is shown or exported.
    QString texte = QLatin1Char('[') + libelleNiveau(niveau) + QStringLiteral("] ") + source;
    if (contexte)
        texte += QLatin1Char('.') + *contexte;
    return texte + QStringLiteral(": ") + message;
}

QString MessageDebug::horodatageFormate() const
{
    return QStringLiteral("%1/%2/%3 %4:%5:%6")
        .arg(deuxChiffresHorodatage(horodatage.jour()), deuxChiffresHorodatage(horodatage.mois()),
             QString::number(horodatage.annee()), deuxChiffresHorodatage(horodatage.heure()),
             deuxChiffresHorodatage(horodatage.minute()), deuxChiffresHorodatage(horodatage.seconde()));
}

QString MessageDebug::toString() const
{
    // Uses the enum's own text and not the translated label.
    return QStringLiteral("MessageDebug(niveau: %1, source: %2, message: %3)").arg(texteEnum(niveau), source, message);
}

ServiceDebug::ServiceDebug(std::shared_ptr<JournalConsole> logger, QObject* parent)
    : QObject(parent), _logger(std::move(logger))
{
}

void ServiceDebug::info(const QString& message, const QString& source, const std::optional<QString>& contexte,
                        bool important)
{
    // The empty place is the data: an info carries none. Only this level method lets its caller
    // mark a message as important.
    ajouterMessage(message, NiveauDebug::info, source, contexte, std::nullopt, important);
}

void ServiceDebug::succes(const QString& message, const QString& source)
{
    ajouterMessage(message, NiveauDebug::succes, source);
}

void ServiceDebug::avertissement(const QString& message, const QString& source)
{
    ajouterMessage(message, NiveauDebug::avertissement, source);
}

void ServiceDebug::debug(const QString& message, const QString& source)
{
    ajouterMessage(message, NiveauDebug::debug, source);
}

void ServiceDebug::erreur(const QString& message, const QString& source, const std::optional<QString>& contexte,
                          const std::optional<QString>& erreur)
{
    // The data is passed even when no error text came, so it is then present but empty; the export
    // tests for both cases.
    Ligne donnees;
    if (erreur)
        donnees.inserer(QStringLiteral("erreur"), *erreur);
    ajouterMessage(message, NiveauDebug::erreur, source, contexte, donnees);
}

// Every message enters the log here. It is stored before it is signalled, so a listener that reads
// messages() finds it there.
void ServiceDebug::ajouterMessage(const QString& message, NiveauDebug niveau, const QString& source,
                                  const std::optional<QString>& contexte, const std::optional<Ligne>& donnees,
                                  bool important)
{
    // Successes, errors and critical messages are important whatever the caller passed. A warning
    // is not, so with the verbose mode off it is stored and signalled but stays out of the
    // console.
    const bool estImportant = important || niveau == NiveauDebug::succes || niveau == NiveauDebug::erreur
                              || niveau == NiveauDebug::critique;
    // The values are given by position and must follow the order of the fields in MessageDebug;
    // message and source are both texts, so swapping them would still compile.
    MessageDebug nouveau{genererUuidV4(), message, niveau, DateHeure::maintenant(), source, contexte, donnees,
                         estImportant};

    _messages.append(nouveau);
    // Drops from the oldest end: the 101st message pushes out the first.
    while (_messages.size() > capaciteMessages)
        _messages.removeFirst();

    // The logger may be null, in which case the log works without a console copy. ecrireConsole
    // does not test it again.
    if ((_modeVerbose || estImportant) && _logger)
        ecrireConsole(nouveau);

    // The single message goes out first, then the whole capped list, which already contains it.
    Q_EMIT nouveauMessage(nouveau);
    Q_EMIT listeMessages(_messages);
}

void ServiceDebug::ecrireConsole(const MessageDebug& message)
{
    const QString ligne = message.messageComplet();
    switch (message.niveau) {
    case NiveauDebug::info: _logger->info(ligne); break;
    // A success is written at the console's info level, and the mark in front sets it apart there.
    case NiveauDebug::succes: _logger->info(QStringLiteral("✅ ") + ligne); break;
    case NiveauDebug::avertissement: _logger->avertissement(ligne); break;
    case NiveauDebug::erreur: _logger->erreur(ligne); break;
    case NiveauDebug::critique: _logger->fatal(ligne); break;
    case NiveauDebug::debug: _logger->debug(ligne); break;
    }
}

void ServiceDebug::changerModeVerbose(bool actif)
{
    // The flag changes before the message below is added: switching on prints that message in the
    // console, while switching off leaves it in the list only.
    _modeVerbose = actif;
    Q_EMIT modeVerboseChange(actif);
    info(traduire(actif ? QStringLiteral("messages_debug.mode_verbose_active")
                        : QStringLiteral("messages_debug.mode_verbose_desactive")),
         sourceService);
}

void ServiceDebug::viderMessages()
{
    // The empty list is signalled before the info is added, so listeners first see nothing and
    // then one message: the log ends with one entry, not zero.
    _messages.clear();
    Q_EMIT listeMessages(_messages);
    info(traduire(QStringLiteral("debug.messages_vides")), sourceService, QStringLiteral("viderMessages"));
}

QString ServiceDebug::exporterMessagesTexte() const
{
    QString texte;
    // This title stays the same in each interface language, unlike the date, count and data lines,
    // which are translated.
    texte += QStringLiteral("EXPORT MESSAGES DEBUG\n");
    texte += traduire(QStringLiteral("debug.export.date"), {{QStringLiteral("date"), dateExport(DateHeure::maintenant())}})
             + QLatin1Char('\n');
    texte += traduire(QStringLiteral("debug.export.nombre"), {{QStringLiteral("count"), _messages.size()}}) + QLatin1Char('\n');
    texte += QLatin1Char('\n');
    for (const MessageDebug& message : _messages) {
        texte += message.horodatageFormate() + QStringLiteral(" - ") + message.messageComplet() + QLatin1Char('\n');
        // Skips the data line for absent and for empty data, the latter being what erreur stores
        // without an error text.
        if (message.donnees && !message.donnees->estVide())
            texte += QStringLiteral("  ") + traduire(QStringLiteral("debug.export.donnees"),
                                                      {{QStringLiteral("donnees"), texteDonnees(*message.donnees)}})
                     + QLatin1Char('\n');
        // A blank line closes each entry, whether or not it had data.
        texte += QLatin1Char('\n');
    }
    return texte;
}

bool ServiceDebug::copierMessagesVersPressePapier()
{
    const QString contexte = QStringLiteral("copierMessagesVersPressePapier");
    std::optional<QString> erreurCopie;
    try {
        // Counted before the info below adds a message, so the number told is that of the copied
        // text.
        const qsizetype nombre = _messages.size();
        if (copierTexteVersPressePapier(exporterMessagesTexte())) {
            info(traduire(QStringLiteral("messages_debug.messages_copies"), {{QStringLiteral("count"), nombre}}),
                 sourceService, contexte);
            return true;
        }
    } catch (const std::exception& e) {
        erreurCopie = texteErreur(e);
    }
    // Both ways of failing end here: a refused copy leaves erreurCopie empty, an exception fills
    // it with its text.
    erreur(traduire(QStringLiteral("erreurs.erreur_copie_presse_papiers")), sourceService, contexte, erreurCopie);
    return false;
}
