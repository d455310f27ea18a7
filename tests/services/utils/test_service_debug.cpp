/*
 * Checks the debug message service from the entry of a message to its display, export and copy. A
 * message added to the service goes into a bounded list, is announced by signals and, depending on
 * its level and the verbose mode, reaches the console, which a recording double replaces here. The
 * tests read the result back from the list, the signals, the recorded lines or the exported text.
 * Several service calls add a message of their own, so the order of calls decides what the last
 * message and the counts are.
 */
#include "services/utils/service_debug.h"

#include "config/exceptions.h"
#include "plateforme/journal_console.h"
#include "plateforme/traductions.h"
#include "support/langue_interface.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// Records what the service hands to the console instead of printing it.
class JournalObserve : public JournalConsole {
public:
    // Hides the global Ligne inside this class only; the Ligne built in ExportTexte is the other
    // type, a set of keys and values.
    struct Ligne {
        QString niveau;
        QString texte;
    };
    // In order of arrival. It keeps growing until a test clears it, so a test that counts lines
    // must know what was printed before.
    QList<Ligne> lignes;

    // The level names recorded by these overrides are the ones the niveauConsole column of
    // ImportanceEtTraitementConsole is compared with.
    void debug(const QString& texte) override { lignes.append({"debug", texte}); }
    void info(const QString& texte) override { lignes.append({"info", texte}); }
    void avertissement(const QString& texte) override { lignes.append({"avertissement", texte}); }
    void erreur(const QString& texte) override { lignes.append({"erreur", texte}); }
    void fatal(const QString& texte) override { lignes.append({"fatal", texte}); }
};

// Each test gets a new service and an empty console. The console must stay declared before the
// service: members are initialised in declaration order, and the service is built from it.
class ServiceDebugTest : public ::testing::Test {
protected:
    std::shared_ptr<JournalObserve> console = std::make_shared<JournalObserve>();
    ServiceDebug service{console};
};

// Builds a message without going through the service. The fixed time makes the formatted date
// predictable, with its zeros: 5 March 2025 at 9:07:02 must read 05/03/2025 09:07:02.
MessageDebug message(NiveauDebug niveau, std::optional<QString> contexte)
{
    MessageDebug m;
    m.message = QStringLiteral("Liste vidée");
    m.niveau = niveau;
    m.source = QStringLiteral("ServiceDebug");
    m.contexte = std::move(contexte);
    m.horodatage = DateHeure::local(2025, 3, 5, 9, 7, 2);
    return m;
}

// Without a context the dot goes too, leaving "ServiceDebug:". The bracketed label is the
// displayed one, "Attention" for avertissement, whereas toString writes the enum's own name.
TEST(MessageDebug, FormesTexte)
{
    EXPECT_EQ(message(NiveauDebug::info, QStringLiteral("viderMessages")).messageComplet(),
              "[Info] ServiceDebug.viderMessages: Liste vidée");
    EXPECT_EQ(message(NiveauDebug::info, std::nullopt).messageComplet(), "[Info] ServiceDebug: Liste vidée");
    EXPECT_EQ(message(NiveauDebug::erreur, QStringLiteral("copierMessagesVersPressePapier")).messageComplet(),
              "[Erreur] ServiceDebug.copierMessagesVersPressePapier: Liste vidée");
    EXPECT_EQ(message(NiveauDebug::avertissement, std::nullopt).messageComplet(), "[Attention] ServiceDebug: Liste vidée");
    EXPECT_EQ(message(NiveauDebug::info, std::nullopt).horodatageFormate(), "05/03/2025 09:07:02");
    EXPECT_EQ(message(NiveauDebug::succes, std::nullopt).toString(),
              "MessageDebug(niveau: NiveauDebug.succes, source: ServiceDebug, message: Liste vidée)");
}

TEST_F(ServiceDebugTest, LeCentUniemeMessageChasseLePremier)
{
    // Starts at -1, a size no list can have, so a signal that never came cannot pass for an empty
    // list.
    int dernierNombre = -1;
    int evenementsNouveaux = 0;
    // A lambda connected without a context object runs within the emission itself, so both
    // counters are final when the loop below ends, with no event loop to run.
    QObject::connect(&service, &ServiceDebug::listeMessages, [&](const QList<MessageDebug>& liste) {
        dernierNombre = liste.size();
    });
    QObject::connect(&service, &ServiceDebug::nouveauMessage, [&](const MessageDebug& m) {
        ++evenementsNouveaux;
        // Listeners run once the message is in the list.
        EXPECT_EQ(service.messages().last(), m);
    });
    for (int i = 1; i <= 101; ++i)
        service.debug(QString::number(i), QStringLiteral("Test"));

    // With 101 messages for 100 places, "1" is dropped and "2" comes first. The last list
    // published also has 100 entries, so it is sent after the trimming, while nouveauMessage still
    // fired 101 times.
    const QList<MessageDebug> liste = service.messages();
    ASSERT_EQ(liste.size(), 100);
    EXPECT_EQ(liste.first().message, "2");
    EXPECT_EQ(liste.last().message, "101");
    EXPECT_EQ(dernierNombre, 100);
    EXPECT_EQ(evenementsNouveaux, 101);
    EXPECT_NE(liste.at(0).id, liste.at(1).id);
    EXPECT_EQ(liste.first().id.size(), 36);
}

TEST_F(ServiceDebugTest, ImportanceEtTraitementConsole)
{
    // One row per combination: the level, the verbose mode and the caller's request go in; the
    // stored flag and the console line come out.
    struct Cas {
        NiveauDebug niveau;
        bool verbeux;
        bool important;
        bool demandeImportant;
        const char* niveauConsole; // nullptr: nothing printed
        QString prefixe;
    };
    // Success, error and critical messages are important by themselves, others only on request. A
    // line is printed when the mode is verbose or the message is important: a discreet info prints
    // nothing, but the last row, the same info with importance requested, is printed. Success has
    // no console level of its own and goes out as info with a prefix.
    const std::vector<Cas> cas = {
        {NiveauDebug::info, true, false, false, "info", ""},
        {NiveauDebug::succes, true, true, false, "info", "✅ "},
        {NiveauDebug::avertissement, true, false, false, "avertissement", ""},
        {NiveauDebug::erreur, true, true, false, "erreur", ""},
        {NiveauDebug::critique, true, true, false, "fatal", ""},
        {NiveauDebug::debug, true, false, false, "debug", ""},
        {NiveauDebug::info, false, false, false, nullptr, ""},
        {NiveauDebug::avertissement, false, false, false, nullptr, ""},
        {NiveauDebug::debug, false, false, false, nullptr, ""},
        {NiveauDebug::succes, false, true, false, "info", "✅ "},
        {NiveauDebug::erreur, false, true, false, "erreur", ""},
        {NiveauDebug::critique, false, true, false, "fatal", ""},
        {NiveauDebug::info, false, true, true, "info", ""},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(texteEnum(c.niveau).toStdString() + (c.verbeux ? " verbeux" : " discret"));
        service.changerModeVerbose(c.verbeux);
        // Must come after the mode change, which adds a message of its own and prints it when the
        // mode becomes verbose; that line would break the count of one below.
        console->lignes.clear();

        service.ajouterMessage(QStringLiteral("texte"), c.niveau, QStringLiteral("Source"), std::nullopt, std::nullopt,
                               c.demandeImportant);

        const MessageDebug ajoute = service.messages().last();
        EXPECT_EQ(ajoute.important, c.important);
        // The row ends here, since first() below needs a line to read.
        if (!c.niveauConsole) {
            EXPECT_TRUE(console->lignes.isEmpty());
            continue;
        }
        ASSERT_EQ(console->lignes.size(), 1);
        EXPECT_EQ(console->lignes.first().niveau, c.niveauConsole);
        EXPECT_EQ(console->lignes.first().texte, c.prefixe + ajoute.messageComplet());
    }
}

TEST_F(ServiceDebugTest, ChangerModeVerbose)
{
    QList<bool> publies;
    QObject::connect(&service, &ServiceDebug::modeVerboseChange, [&](bool actif) { publies.append(actif); });
    EXPECT_TRUE(service.modeVerbose());

    // The new mode already applies to the message announcing it: switching off is listed but not
    // printed, switching on is both, hence the single console line at the end.
    service.changerModeVerbose(false);
    EXPECT_FALSE(service.modeVerbose());
    EXPECT_EQ(service.messages().last().message, traduire("messages_debug.mode_verbose_desactive"));
    EXPECT_EQ(service.messages().last().source, "ServiceDebug");
    EXPECT_TRUE(console->lignes.isEmpty());

    service.changerModeVerbose(true);
    EXPECT_EQ(service.messages().last().message, traduire("messages_debug.mode_verbose_active"));
    ASSERT_EQ(console->lignes.size(), 1);
    EXPECT_EQ(publies, (QList<bool>{false, true}));
}

TEST_F(ServiceDebugTest, DonneesDesErreurs)
{
    service.erreur(QStringLiteral("Échec"), QStringLiteral("Source"), QStringLiteral("op"),
                   texteErreur(ApiException(QStringLiteral("Introuvable"), 404)));
    service.erreur(QStringLiteral("Sans erreur"), QStringLiteral("Source"));
    service.info(QStringLiteral("Info"), QStringLiteral("Source"));

    // Three distinct states: an error with a text stores it under "erreur", an error without one
    // still has data, but empty, and an info has none.
    const QList<MessageDebug> liste = service.messages();
    ASSERT_TRUE(liste.at(0).donnees.has_value());
    EXPECT_EQ(liste.at(0).donnees->valeur("erreur").toString(), "ApiException [404]: Introuvable");
    ASSERT_TRUE(liste.at(1).donnees.has_value());
    EXPECT_TRUE(liste.at(1).donnees->estVide());
    EXPECT_FALSE(liste.at(2).donnees.has_value());
}

TEST_F(ServiceDebugTest, ExportTexte)
{
    service.erreur(QStringLiteral("Échec"), QStringLiteral("Source"), QStringLiteral("op"),
                   QStringLiteral("ReseauException: Hors ligne"));
    service.erreur(QStringLiteral("Sans erreur"), QStringLiteral("Source"));
    // The keys are given as b then a, so that an export sorting them would be noticed.
    service.ajouterMessage(QStringLiteral("Données"), NiveauDebug::debug, QStringLiteral("Source"), std::nullopt,
                           Ligne{{QStringLiteral("b"), 2}, {QStringLiteral("a"), QStringLiteral("x")}});
    const QList<MessageDebug> liste = service.messages();

    const QString texte = service.exporterMessagesTexte();
    const QStringList lignes = texte.split(QLatin1Char('\n'));
    ASSERT_GE(lignes.size(), 4);
    EXPECT_EQ(lignes.at(0), "EXPORT MESSAGES DEBUG");
    // The fraction of a second has three digits or six, depending on whether there are
    // microseconds to show.
    static const QRegularExpression dateExport(
        QStringLiteral("^Date d'export: \\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}\\.(\\d{3}|\\d{6})$"));
    EXPECT_TRUE(dateExport.match(lignes.at(1)).hasMatch()) << lignes.at(1).toStdString();
    // A fraction ending in three zeros must be written short, .123 and not .123000. The length of
    // the line tells the long form apart.
    if (lignes.at(1).size() == QStringLiteral("Date d'export: 2025-03-05 09:07:02.123456").size())
        EXPECT_FALSE(lignes.at(1).endsWith(QStringLiteral("000")));

    // The second message has empty data and gets no data line, just as if it had none. A blank
    // line closes each message, the last included.
    const QString attendu = QStringLiteral("Nombre de messages: 3\n\n") + liste.at(0).horodatageFormate()
                            + " - [Erreur] Source.op: Échec\n  Données: {erreur: ReseauException: Hors ligne}\n\n"
                            + liste.at(1).horodatageFormate() + " - [Erreur] Source: Sans erreur\n\n"
                            + liste.at(2).horodatageFormate() + " - [Debug] Source: Données\n  Données: {b: 2, a: x}\n\n";
    // Skips the title, the date line and their two line breaks, as the date changes at each run;
    // the rest is compared exactly.
    EXPECT_EQ(texte.mid(lignes.at(0).size() + lignes.at(1).size() + 2), attendu);
}

// The export an English session copies reads in English, its levels too.
TEST_F(ServiceDebugTest, ExportTexteEnAnglais)
{
    // Named so that it lives until the end of the test: the labels are looked up while exporting,
    // not only when the messages are added.
    const tests::LangueInterface langue(QStringLiteral("en"));
    service.erreur(QStringLiteral("Failed"), QStringLiteral("Source"), QStringLiteral("op"), QStringLiteral("offline"));
    service.avertissement(QStringLiteral("Careful"), QStringLiteral("Source"));
    const QList<MessageDebug> liste = service.messages();
    const QStringList lignes = service.exporterMessagesTexte().split(QLatin1Char('\n'));
    ASSERT_GE(lignes.size(), 8);
    EXPECT_TRUE(lignes.at(1).startsWith(QStringLiteral("Export date: "))) << lignes.at(1).toStdString();
    // Six lines from the count on: count, blank, first message, its data, blank, second message.
    // The labels are translated, but the data key "erreur" stays as stored.
    EXPECT_EQ(lignes.mid(2, 6), (QStringList{QStringLiteral("Number of messages: 2"), QString(),
                                             liste.at(0).horodatageFormate() + " - [Error] Source.op: Failed",
                                             QStringLiteral("  Data: {erreur: offline}"), QString(),
                                             liste.at(1).horodatageFormate() + " - [Warning] Source: Careful"}));
}

TEST_F(ServiceDebugTest, ExportSansMessage)
{
    const QStringList lignes = service.exporterMessagesTexte().split(QLatin1Char('\n'));
    // Title, date, count and a blank line, plus the empty piece that split returns after the final
    // line break.
    ASSERT_EQ(lignes.size(), 5);
    EXPECT_EQ(lignes.at(2), "Nombre de messages: 0");
    EXPECT_EQ(lignes.at(3), "");
    EXPECT_EQ(lignes.at(4), "");
}

TEST_F(ServiceDebugTest, ViderMessages)
{
    service.info(QStringLiteral("un"), QStringLiteral("Source"));
    service.info(QStringLiteral("deux"), QStringLiteral("Source"));
    QList<int> tailles;
    // Connected after the two messages, so only the sizes published by the clearing are recorded.
    QObject::connect(&service, &ServiceDebug::listeMessages,
                     [&](const QList<MessageDebug>& liste) { tailles.append(liste.size()); });

    service.viderMessages();

    // The list is published empty, then again with the message that reports the clearing; it
    // therefore ends with one entry, not zero.
    EXPECT_EQ(tailles, (QList<int>{0, 1}));
    ASSERT_EQ(service.messages().size(), 1);
    const MessageDebug reste = service.messages().first();
    EXPECT_EQ(reste.message, traduire("debug.messages_vides"));
    EXPECT_EQ(reste.contexte, QStringLiteral("viderMessages"));
    EXPECT_TRUE(service.exporterMessagesTexte().contains(QStringLiteral("\nNombre de messages: 1\n")));
}

TEST_F(ServiceDebugTest, CopieVersPressePapier)
{
    service.info(QStringLiteral("premier"), QStringLiteral("Source"));
    service.avertissement(QStringLiteral("second"), QStringLiteral("Source"));

    EXPECT_TRUE(service.copierMessagesVersPressePapier());

    // The clipboard belongs to the application object, so a QGuiApplication must exist when this
    // test runs.
    const QString copie = QGuiApplication::clipboard()->text();
    EXPECT_TRUE(copie.startsWith(QStringLiteral("EXPORT MESSAGES DEBUG\n")));
    // The text is built before the confirmation is added to the list: it counts 2 messages, as the
    // confirmation itself does, and does not contain it.
    EXPECT_TRUE(copie.contains(QStringLiteral("\nNombre de messages: 2\n")));
    EXPECT_TRUE(copie.contains(QStringLiteral(" - [Attention] Source: second\n")));
    const MessageDebug dernier = service.messages().last();
    EXPECT_EQ(dernier.niveau, NiveauDebug::info);
    EXPECT_EQ(dernier.contexte, QStringLiteral("copierMessagesVersPressePapier"));
    EXPECT_EQ(dernier.message, traduire("messages_debug.messages_copies", {{QStringLiteral("count"), 2}}));
}

} // namespace
