// The bug report dialog against a double of the reporting service: each kind of answer, the
// refused empty description, the attached log (masked, editable, left out when emptied), the
// HTTPS rule and the mail link handed to the mail program.
#include "presentation/widgets/debug/dialog_signaler_bug.h"

#include "fixture_statut.h"
#include "plateforme/traductions.h"
#include "presentation/widgets/helper_dialog.h"
#include "support/double_signalement.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QUrlQuery>

namespace tests {
namespace {

using namespace std::chrono_literals;

// Sends reports from the real dialog to a double of the reporting service and checks what arrives,
// what is logged and what is offered on failure. The setup stores the service's address and the
// contact address in the settings and takes over mail links before it opens the dialog, so a
// report ends at the double and a mail link in a list. A failed send opens a fallback popup, which
// a test cancels or turns into a mail; a successful one closes the dialog, which then deletes
// itself.
class MessagerieSignalementTest : public QObject {
    Q_OBJECT
public:
    QList<QUrl> ouverts;
public Q_SLOTS:
    // Called by its name, given as text when the handler is registered, so it has to remain a slot
    // taking one QUrl. Renaming it here alone would compile, but links would no longer arrive.
    void ouvrir(const QUrl& url) { ouverts.append(url); }
};

class SignalerBugTest : public StatutTest {
protected:
    // The dialog comes last, once the addresses and the mail handler are in place. Its parent is a
    // widget of the window, so destroying the window destroys the dialog as well.
    void SetUp() override
    {
        StatutTest::SetUp();
        QSettings().setValue(DialogSignalerBug::cleUrlRapport, service.url());
        QSettings().setValue(DialogSignalerBug::cleAdresseContact, QStringLiteral("bugs@quorbelin.test"));
        QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &messagerie, "ouvrir");
        parent = new QWidget;
        ouvrirFenetre({parent});
        ouvrirDialogue();
    }
    void TearDown() override
    {
        // The handler is registered for the whole program and points at a member of this fixture,
        // so it is removed before that member is destroyed. The settings are persistent and would
        // otherwise reach later tests.
        QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
        QSettings().remove(DialogSignalerBug::cleUrlRapport);
        QSettings().remove(DialogSignalerBug::cleAdresseContact);
        StatutTest::TearDown();
    }

    void ouvrirDialogue()
    {
        dialog = new DialogSignalerBug(env.debug, parent);
        // Closing the dialog destroys it, which is why the fixture keeps it in a guarded pointer
        // that turns null.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        // Shows the dialog modally but returns at once, unlike exec(), so the test can go on and
        // drive it.
        dialog->open();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    }
    QPlainTextEdit* description() const { return dialog->findChild<QPlainTextEdit*>("descriptionBug"); }
    QPlainTextEdit* messages() const { return dialog->findChild<QPlainTextEdit*>("messagesBug"); }
    QCheckBox* caseMessages() const { return dialog->findChild<QCheckBox*>("caseInclureMessages"); }
    QPushButton* envoyer() const { return dialog->findChild<QPushButton*>("validerDialog"); }
    static QDialog* popup() { return dialogOuvert("popupFallbackBug"); }
    // Types at the cursor without clearing, so a second call adds to the text already there.
    void ecrire(const QString& texte)
    {
        description()->setFocus();
        QTest::keyClicks(description(), texte);
    }
    // The body of request i, counted from 0 in order of arrival. A body that is not a JSON object
    // gives an empty one.
    QJsonObject rapportRecu(int i = 0) const
    {
        return QJsonDocument::fromJson(service.requetes().at(i).corps).object();
    }
    QStringList erreursJournal() const { return env.journal(NiveauDebug::erreur); }

    DoubleSignalement service;
    MessagerieSignalementTest messagerie;
    QWidget* parent = nullptr;
    QPointer<DialogSignalerBug> dialog;
};

// Goes through the kinds of answer with one dialog: every failure must leave it open with its
// text, so the next case can send again without typing.
TEST_F(SignalerBugTest, SeulUn200AvecSuccesVraiEstUnEnvoiReussi)
{
    struct Cas {
        ReponseSignalement reponse;
        QString erreur; // empty: delivered
    };
    // The long body is expected in the log cut to its first 200 characters.
    const QString longue = QString::fromLatin1(DoubleSignalement::corpsErreurLong().left(200));
    // The success comes last because it closes the dialog. The body of exactly 200 characters is
    // the limit case, logged whole. A 200 status is not enough without "success" being true, and
    // neither is that value with a 201.
    const QList<Cas> cas{
        {ReponseSignalement::succesFaux, QStringLiteral(R"(HTTP 200 — {"success":false})")},
        {ReponseSignalement::sansSucces, QStringLiteral(R"(HTTP 200 — {"message":"ok"})")},
        {ReponseSignalement::creeSucces, QStringLiteral(R"(HTTP 201 — {"success":true})")},
        {ReponseSignalement::erreurServeur, QStringLiteral("HTTP 500 — ") + longue},
        {ReponseSignalement::erreur200Caracteres, QStringLiteral("HTTP 500 — ") + QString(200, u'x')},
        {ReponseSignalement::redirectionAutreHote, QStringLiteral("HTTP 307 — ")},
        {ReponseSignalement::nonJson, QStringLiteral("réponse illisible")},
        {ReponseSignalement::succes, QString()},
    };
    // The spaces at both ends are there to be removed: the report is compared with the trimmed
    // text.
    ecrire(QStringLiteral("  Le bouton Enregistrer plante  "));
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.erreur.toStdString());
        service.definirReponse(c.reponse);
        const qsizetype avant = service.requetes().size();
        // Empties the log, so that the single error expected below belongs to this case.
        env.debug->viderMessages();
        QTest::mouseClick(envoyer(), Qt::LeftButton);
        if (c.erreur.isEmpty()) {
            // The dialog may be hidden or already destroyed when this is checked; both count as
            // closed.
            ASSERT_TRUE(attendreQue([&] { return dialog.isNull() || !dialog->isVisible(); }));
            EXPECT_TRUE(noticeVue(traduire("signaler_bug.envoi_succes")));
            EXPECT_TRUE(env.journal(NiveauDebug::succes).contains(traduire("signaler_bug.debug_envoi_succes")));
        } else {
            ASSERT_TRUE(attendreQue([&] { return popup() != nullptr; }));
            ASSERT_EQ(erreursJournal().size(), 1);
            const QString prefixe = traduire("signaler_bug.debug_envoi_erreur", {{"erreur", c.erreur}});
            // For an unreadable answer only part of the message is fixed, so it is searched for;
            // the other messages are compared whole.
            if (c.reponse == ReponseSignalement::nonJson)
                EXPECT_TRUE(erreursJournal().first().contains(c.erreur)) << erreursJournal().first().toStdString();
            else
                EXPECT_EQ(erreursJournal().first(), prefixe);
            QTest::mouseClick(popup()->findChild<QPushButton*>("annulerFallback"), Qt::LeftButton);
            ASSERT_TRUE(attendreQue([&] { return popup() == nullptr; }));
            // The dialog stays with its text, ready to send again.
            EXPECT_TRUE(dialog->isVisible());
            EXPECT_TRUE(envoyer()->isEnabled());
            EXPECT_TRUE(messagerie.ouverts.isEmpty());
        }
        // One POST each; a redirect to another host is not followed.
        ASSERT_EQ(service.requetes().size(), avant + 1);
        EXPECT_EQ(service.requetes().last().typeContenu, "application/json");
        // The whole object is compared, so this also shows that no debug messages are sent while
        // their box is unticked.
        EXPECT_EQ(rapportRecu(avant), QJsonObject({{"description", "Le bouton Enregistrer plante"}}));
    }
}

// The service accepts the request and never answers, so only the dialog's own time limit can end
// the wait.
TEST_F(SignalerBugTest, UnServiceMuetEchoueApresCinqSecondes)
{
    service.definirReponse(ReponseSignalement::silence);
    ecrire(QStringLiteral("Rien ne repond"));
    QElapsedTimer chrono;
    chrono.start();
    QTest::mouseClick(envoyer(), Qt::LeftButton);
    // The button stays disabled while the report is in flight, so it cannot be sent twice; it is
    // enabled again after the failure.
    EXPECT_FALSE(envoyer()->isEnabled());
    ASSERT_TRUE(attendreQue([&] { return popup() != nullptr; }, 9000));
    // The limit is 5000 ms. The lower bound leaves 100 ms for timer inaccuracy, and the upper one
    // 2 seconds for a slow machine.
    EXPECT_GE(chrono.elapsed(), 4900);
    EXPECT_LT(chrono.elapsed(), 7000);
    ASSERT_EQ(erreursJournal().size(), 1);
    EXPECT_TRUE(erreursJournal().first().contains("5000 ms")) << erreursJournal().first().toStdString();
    EXPECT_TRUE(envoyer()->isEnabled());
    QTest::mouseClick(popup()->findChild<QPushButton*>("annulerFallback"), Qt::LeftButton);
}

// The dialog gone with its window (the program ending) while its report is in flight, or while
// the fallback question is open: what it started ends at the next deliveries of posted events,
// and nothing of it holds the debug service, which the program's end then releases.
TEST_F(SignalerBugTest, DetruitPendantLEnvoiOuSaQuestionRienNeResteEnAttente)
{
    for (const bool questionOuverte : {false, true}) {
        SCOPED_TRACE(questionOuverte ? "fallback question open" : "report in flight");
        // The first round uses the dialog from the setup. That one is deleted at the end of the
        // round, so the second round opens its own.
        if (!dialog)
            ouvrirDialogue();
        // Besides the dialog's own.
        const long autres = env.debug.use_count() - 1;
        service.definirReponse(questionOuverte ? ReponseSignalement::erreurServeur : ReponseSignalement::silence);
        // Counted before sending, so that the wait below ends when this round's request has
        // reached the service and is still unanswered.
        const qsizetype avant = service.requetes().size();
        ecrire(QStringLiteral("Plantage"));
        QTest::mouseClick(envoyer(), Qt::LeftButton);
        if (questionOuverte)
            ASSERT_TRUE(attendreQue([&] { return popup() != nullptr; }));
        else
            ASSERT_TRUE(attendreQue([&] { return service.requetes().size() > avant; }));
        // Destroyed directly rather than closed, as happens when its parent window goes.
        delete dialog;
        for (int i = 0; i < 3; ++i)
            QCoreApplication::sendPostedEvents();
        // The dialog's own reference is gone. A task still waiting with a copy of the debug
        // service would show here as a higher count.
        EXPECT_EQ(env.debug.use_count(), autres);
    }
}

TEST_F(SignalerBugTest, UneDescriptionDEspacesEstRefuseeSansRequete)
{
    ecrire(QStringLiteral("   "));
    // The focus starts on the button, so finding it in the description afterwards proves that the
    // refusal moved it.
    envoyer()->setFocus();
    QTest::keyClick(envoyer(), Qt::Key_Space);
    // Time for a request to arrive, if one had been sent.
    patienter(200ms);
    EXPECT_TRUE(service.requetes().isEmpty());
    EXPECT_TRUE(description()->property("descriptionManquante").toBool());
    EXPECT_EQ(QApplication::focusWidget(), description());
    // A refusal is not a failed send: nothing is logged as an error and no fallback is offered.
    EXPECT_TRUE(erreursJournal().isEmpty());
    EXPECT_EQ(popup(), nullptr);
    // Typing clears the mark.
    QTest::keyClicks(description(), QStringLiteral("x"));
    EXPECT_FALSE(description()->property("descriptionManquante").toBool());
}

TEST_F(SignalerBugTest, LesMessagesJointsSontMasquesModifiablesEtOmisQuandVides)
{
    // Two messages with secrets of different form, a key in an address and a password in a JSON
    // body. Both are logged before the box is ticked, so they are part of the text it shows.
    env.debug->erreur(QStringLiteral("GET https://boutique.test/api/products?ws_key=CLESECRETE42&display=full"),
                      QStringLiteral("Test"));
    env.debug->info(QStringLiteral(R"(corps {"passwd":"motdepasse9","email":"a@b.c"})"), QStringLiteral("Test"));
    ecrire(QStringLiteral("Erreur a l'import"));
    EXPECT_FALSE(messages()->isVisible());
    QTest::mouseClick(caseMessages(), Qt::LeftButton);
    ASSERT_TRUE(messages()->isVisible());
    const QString joint = messages()->toPlainText();
    EXPECT_TRUE(joint.startsWith("EXPORT MESSAGES DEBUG"));
    // The parameter's name stays and only its value is replaced, so the message can still be
    // understood.
    EXPECT_TRUE(joint.contains("ws_key=***"));
    EXPECT_FALSE(joint.contains("CLESECRETE42"));
    EXPECT_FALSE(joint.contains("motdepasse9"));

    // Edited, hidden and shown again: the edit stays; it is sent as it stands.
    messages()->setFocus();
    // Adds a line at the very end. Its two trailing spaces matter: unlike the description, this
    // text must be sent untrimmed.
    QTest::keyClick(messages(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(messages(), Qt::Key_Return);
    QTest::keyClicks(messages(), QStringLiteral("vu par l'utilisateur  "));
    const QString edite = messages()->toPlainText();
    // Hiding and showing must not build the text again from the log, which would lose the edit.
    QTest::mouseClick(caseMessages(), Qt::LeftButton);
    EXPECT_FALSE(messages()->isVisible());
    QTest::mouseClick(caseMessages(), Qt::LeftButton);
    EXPECT_EQ(messages()->toPlainText(), edite);
    service.definirReponse(ReponseSignalement::erreurServeur);
    QTest::mouseClick(envoyer(), Qt::LeftButton);
    ASSERT_TRUE(attendreQue([&] { return popup() != nullptr; }));
    EXPECT_EQ(rapportRecu().value("messages_debug").toString(), edite);
    EXPECT_EQ(rapportRecu().value("description").toString(), "Erreur a l'import");
    // The mail link carries the same text under its marker.
    QTest::mouseClick(popup()->findChild<QPushButton*>("envoyerMailFallback"), Qt::LeftButton);
    ASSERT_TRUE(attendreQue([&] { return messagerie.ouverts.size() == 1; }));
    // The expected body is the description, a blank line, the marker, the edited text and a final
    // line break.
    EXPECT_EQ(QUrlQuery(messagerie.ouverts.first()).queryItemValue("body", QUrl::FullyDecoded),
              "Erreur a l'import\n\n--- Messages de debug ---\n" + edite + "\n");

    // Emptied by the user: no member, no marker.
    messages()->selectAll();
    QTest::keyClick(messages(), Qt::Key_Delete);
    ASSERT_TRUE(messages()->toPlainText().isEmpty());
    QTest::mouseClick(envoyer(), Qt::LeftButton);
    // Waits for the second request as well, so that a popup left from the first send cannot be
    // taken for the new one.
    ASSERT_TRUE(attendreQue([&] { return popup() != nullptr && service.requetes().size() == 2; }));
    EXPECT_FALSE(rapportRecu(1).contains("messages_debug"));
    // The box is still ticked, so it is the empty text that leaves the marker out. The body is
    // built directly here, without opening a link.
    EXPECT_EQ(dialog->_construireCorpsMailto(), "Erreur a l'import\n");
    QTest::mouseClick(popup()->findChild<QPushButton*>("annulerFallback"), Qt::LeftButton);
}

// Checks that the description stays inside the body of the mail link, whatever characters it
// contains.
TEST_F(SignalerBugTest, LeLienDeCourrielGardeSonDestinataireEtSonSujet)
{
    service.definirReponse(ReponseSignalement::succesFaux);
    // These characters have a meaning in a link: unescaped, "&" would start a new field such as
    // cc, "#" would end the query and "%" would start an escape.
    const QString texte = QStringLiteral("Plantage &cc=pirate@exemple.test&bcc=x #1 + 50% ?subject=autre");
    ecrire(texte);
    QTest::mouseClick(envoyer(), Qt::LeftButton);
    ASSERT_TRUE(attendreQue([&] { return popup() != nullptr; }));
    auto* courriel = popup()->findChild<QPushButton*>("envoyerMailFallback");
    courriel->setFocus();
    QTest::keyClick(courriel, Qt::Key_Space);
    ASSERT_TRUE(attendreQue([&] { return messagerie.ouverts.size() == 1; }));
    const QUrl lien = messagerie.ouverts.first();
    EXPECT_EQ(lien.scheme(), "mailto");
    EXPECT_EQ(lien.path(), "bugs@quorbelin.test");
    const QUrlQuery requete(lien);
    QStringList cles;
    for (const auto& [cle, valeur] : requete.queryItems())
        cles.append(cle);
    // Exactly these two fields in this order, so nothing in the description has become a field of
    // its own.
    EXPECT_EQ(cles, (QStringList{"subject", "body"}));
    EXPECT_EQ(requete.queryItemValue("subject", QUrl::FullyDecoded), "Bug Report Quorbelin");
    EXPECT_EQ(requete.queryItemValue("body", QUrl::FullyDecoded), texte + "\n");
    EXPECT_TRUE(env.journal(NiveauDebug::info).contains(traduire("signaler_bug.debug_fallback_mailto")));
}

TEST_F(SignalerBugTest, UneAdresseDeRapportEnHttpHorsDeCetteMachineEstRefusee)
{
    // Changed after the dialog was opened, so the address has to be read when the report is sent.
    QSettings().setValue(DialogSignalerBug::cleUrlRapport, QStringLiteral("http://rapports.exemple.test/bug"));
    ecrire(QStringLiteral("Envoi en clair"));
    QTest::mouseClick(envoyer(), Qt::LeftButton);
    // The wait of 2 seconds is shorter than the 5 seconds of the time limit, so the popup must
    // come from the refusal itself and not from a service that fails to answer.
    ASSERT_TRUE(attendreQue([&] { return popup() != nullptr; }, 2000));
    ASSERT_EQ(erreursJournal().size(), 1);
    EXPECT_TRUE(erreursJournal().first().contains("HTTPS")) << erreursJournal().first().toStdString();
    EXPECT_TRUE(service.requetes().isEmpty());
    QTest::mouseClick(popup()->findChild<QPushButton*>("annulerFallback"), Qt::LeftButton);
}

} // namespace
} // namespace tests

#include "signaler_bug_test.moc"
