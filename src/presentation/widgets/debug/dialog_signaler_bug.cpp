/*
 * Shows a bug report form and posts it as JSON, with a prepared e-mail as the second way. Sending
 * runs as a coroutine: it checks the description, posts the report under a time limit, then either
 * closes the dialog with a success notice or logs the failure and offers the e-mail. The coroutine
 * can outlive the dialog, so after a wait it has to find out whether the dialog still exists
 * before it touches a member. The report and the e-mail body are built from the same two text
 * fields, and the log text is added only while its box is ticked.
 */
#include "presentation/widgets/debug/dialog_signaler_bug.h"

#include "config/exceptions.h"
#include "donnees/workers/api/helper_worker_api.h"
#include "entites/produit.h"
#include "plateforme/attente_fermeture.h"
#include "plateforme/localisateur_services.h"
#include "plateforme/taches.h"
#include "plateforme/traductions.h"
#include "presentation/widgets/helper_dialog.h"
#include "presentation/widgets/helper_screen.h"
#include "presentation/widgets/pictogrammes.h"
#include "services/utils/service_debug.h"
#include "services/utils/service_navigation_web.h"

#include <QCheckBox>
#include <QCoro/QCoroNetworkReply>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSettings>
#include <QTimer>
#include <QUrlQuery>
#include <QVBoxLayout>
#include <stdexcept>

const QString DialogSignalerBug::cleUrlRapport = QStringLiteral("signalement/url_rapport");
const QString DialogSignalerBug::cleAdresseContact = QStringLiteral("signalement/adresse_contact");
const QString DialogSignalerBug::sujetCourriel = QStringLiteral("Bug Report Quorbelin");

namespace {

const QColor orangeSignalement(0xFF, 0x98, 0x00);
const QColor rougeSignalement(0xE5, 0x39, 0x35);
const QString sourceSignalement = QStringLiteral("DialogSignalerBug");
// The settings override this default as soon as they hold the key, even with an empty text: an
// empty address has no host and is refused below.
const QString urlRapportParDefaut = QStringLiteral("https://rapports.quorbelin.app/bug-report");
const QString adresseContactParDefaut = QStringLiteral("support@quorbelin.app");
constexpr int delaiRapportMs = 5000;
constexpr int longueurCorpsJournalise = 200;

// The report goes only over HTTPS; plain http is accepted for this machine alone.
QUrl adresseRapportVerifiee()
{
    const QUrl url(QSettings().value(DialogSignalerBug::cleUrlRapport, urlRapportParDefaut).toString(),
                   QUrl::StrictMode);
    const QString schema = url.scheme().toLower();
    const QString hote = url.host();
    // The host is judged as text, without a name lookup. A name that is not an IP literal gives a
    // null QHostAddress, which does not count as loopback.
    const bool locale = hote.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0
                        || QHostAddress(hote).isLoopback();
    if (!url.isValid() || hote.isEmpty() || (schema != QLatin1String("https") && !(schema == QLatin1String("http") && locale)))
        throw std::invalid_argument("adresse de signalement refusée (HTTPS attendu): " + url.toDisplayString().toStdString());
    return url;
}

// The height is fixed for the given number of lines, plus the document margin at top and bottom
// and 8 pixels: 5 lines at a spacing of 16 with a margin of 4 give 80 + 8 + 8 = 96.
QPlainTextEdit* champTexteSignalement(const char* nom, int lignes)
{
    auto* champ = new QPlainTextEdit;
    champ->setObjectName(QLatin1String(nom));
    // Tab moves to the next widget instead of being typed into the text; the tab order set in the
    // constructor relies on this.
    champ->setTabChangesFocus(true);
    const int hauteurLigne = champ->fontMetrics().lineSpacing();
    champ->setFixedHeight(lignes * hauteurLigne + 2 * static_cast<int>(champ->document()->documentMargin()) + 8);
    return champ;
}

} // namespace

DialogSignalerBug::DialogSignalerBug(std::shared_ptr<ServiceDebug> serviceDebug, QWidget* parent)
    : QDialog(parent), _serviceDebug(std::move(serviceDebug)), _reseau(std::make_shared<QNetworkAccessManager>())
{
    setObjectName(QStringLiteral("dialogSignalerBug"));
    setWindowTitle(traduire(QStringLiteral("signaler_bug.titre")));
    setModal(true);
    setFixedWidth(600);

    auto* colonne = new QVBoxLayout(this);
    colonne->setSpacing(16);
    colonne->addWidget(HelperDialog::construireEnTeteDialog(this, orangeSignalement, Pictogramme::bug,
                                                            traduire(QStringLiteral("signaler_bug.titre")),
                                                            traduire(QStringLiteral("signaler_bug.sous_titre"))));

    _defilement = new QScrollArea;
    _defilement->setWidgetResizable(true);
    _defilement->setFrameShape(QFrame::NoFrame);
    _milieu = new QWidget;
    auto* corps = new QVBoxLayout(_milieu);
    corps->setContentsMargins(0, 0, 0, 0);

    auto* libelle = new QLabel(traduire(QStringLiteral("signaler_bug.description_label")));
    libelle->setTextFormat(Qt::PlainText);
    corps->addWidget(libelle);
    _description = champTexteSignalement("descriptionBug", 5);
    _description->setPlaceholderText(traduire(QStringLiteral("signaler_bug.description_hint")));
    libelle->setBuddy(_description);
    // Typing takes away the red border left by an attempt to send an empty description.
    connect(_description, &QPlainTextEdit::textChanged, this, [this] { _definirDescriptionManquante(false); });
    corps->addWidget(_description);

    auto* ligneCase = new QHBoxLayout;
    _caseMessages = new QCheckBox;
    _caseMessages->setObjectName(QStringLiteral("caseInclureMessages"));
    _caseMessages->setText(traduire(QStringLiteral("signaler_bug.inclure_messages")));
    connect(_caseMessages, &QCheckBox::toggled, this, &DialogSignalerBug::_basculerMessages);
    ligneCase->addWidget(_caseMessages, 0, Qt::AlignTop);
    auto* aide = new QLabel(traduire(QStringLiteral("signaler_bug.messages_aide")));
    aide->setTextFormat(Qt::PlainText);
    aide->setWordWrap(true);
    aide->setStyleSheet(QStringLiteral("color: #757575; font-size: 11px;"));
    ligneCase->addWidget(aide, 1);
    corps->addLayout(ligneCase);

    _messages = champTexteSignalement("messagesBug", 10);
    QFont monospace = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    monospace.setPointSizeF(monospace.pointSizeF() * 0.85);
    _messages->setFont(monospace);
    // The helper measured its height in the default font, so the height is set again for the
    // smaller fixed-width font: 10 lines plus 16 pixels.
    _messages->setFixedHeight(10 * QFontMetrics(monospace).lineSpacing() + 16);
    _messages->setStyleSheet(QStringLiteral("QPlainTextEdit { background: #F5F5F5; }"));
    _messages->setVisible(false);
    corps->addWidget(_messages);

    auto* avertissement = new QLabel(traduire(QStringLiteral("signaler_bug.disclaimer_securite")));
    avertissement->setTextFormat(Qt::PlainText);
    avertissement->setWordWrap(true);
    QFont italique = avertissement->font();
    italique.setItalic(true);
    avertissement->setFont(italique);
    corps->addWidget(avertissement);
    corps->addStretch();
    _defilement->setWidget(_milieu);
    colonne->addWidget(_defilement, 1);

    // A button callback cannot wait for a coroutine, so the send is started detached and reports
    // its outcome itself, through the log, the notice or the popup.
    _actions = HelperDialog::construireActionsDialog(
        false, this, [this] { demarrerDetache(_envoyerRapport()); }, traduire(QStringLiteral("signaler_bug.envoyer")),
        orangeSignalement);
    colonne->addWidget(_actions);
    setTabOrder(_description, _caseMessages);
    setTabOrder(_caseMessages, _messages);
    _description->setFocus();
    // Comes last because it measures the size hints of the finished contents.
    _ajusterHauteur();
}

// The scroll area asks for the whole height of its body while that fits within 80 percent of the
// screen, and scrolls beyond it. On a screen 1000 high with autour at 200, a body of 500 gives
// min(500, 600) = 500 and a body of 900 gives 600. The result does not go below 80, and a height
// of 900 is assumed when no screen is known.
void DialogSignalerBug::_ajusterHauteur()
{
    const int ecran = screen() ? screen()->availableGeometry().height() : 900;
    const int autour = sizeHint().height() - _defilement->sizeHint().height();
    _defilement->setMinimumHeight(std::max(80, std::min(_milieu->sizeHint().height(), ecran * 8 / 10 - autour)));
    setMaximumHeight(ecran * 8 / 10);
    adjustSize();
}

DialogSignalerBug::~DialogSignalerBug() = default;

// The log is exported when the box is ticked and the field is empty. Ticking it again later keeps
// the text already there, with the user's own edits, and does not add messages logged since.
// Unticking hides the field without clearing it. The dialog's height is fitted again after either
// change.
void DialogSignalerBug::_basculerMessages(bool valeur)
{
    _inclureMessages = valeur;
    if (_inclureMessages && _messages->toPlainText().isEmpty()) {
        // What is shown is exactly what is sent: keys and passwords already masked.
        _messages->setPlainText(
            HelperWorkerApi::masquerSecretsCorps(HelperWorkerApi::_masquerClesUrl(_serviceDebug->exporterMessagesTexte())));
    }
    _messages->setVisible(_inclureMessages);
    _ajusterHauteur();
}

// The property carries the same state as the border, so it can be read without parsing the style
// sheet.
void DialogSignalerBug::_definirDescriptionManquante(bool manquante)
{
    _description->setStyleSheet(manquante ? QStringLiteral("QPlainTextEdit { border: 2px solid #E53935; }") : QString());
    _description->setProperty("descriptionManquante", manquante);
}

QByteArray DialogSignalerBug::_construireRapport() const
{
    QJsonObject rapport;
    rapport.insert(QStringLiteral("description"), _description->toPlainText().trimmed());
    const QString messages = _messages->toPlainText();
    // The flag is tested as well as the text, because unticking the box leaves the text in the
    // hidden field.
    if (_inclureMessages && !messages.isEmpty())
        rapport.insert(QStringLiteral("messages_debug"), messages);
    return QJsonDocument(rapport).toJson(QJsonDocument::Compact);
}

QCoro::Task<> DialogSignalerBug::_envoyerRapport()
{
    // A click that comes while a send is running is dropped. The flag is set before the first
    // wait, so a second click finds it already true.
    if (_envoiEnCours)
        co_return;
    if (_description->toPlainText().trimmed().isEmpty()) {
        _definirDescriptionManquante(true);
        _description->setFocus();
        co_return;
    }
    _definirDescriptionManquante(false);
    _envoiEnCours = true;
    _actions->definirEnregistrement(true);
    _serviceDebug->info(traduire(QStringLiteral("signaler_bug.debug_envoi_en_cours")), sourceSignalement, std::nullopt,
                        true);

    // Becomes null if the dialog is destroyed during the wait. From then on this no longer points
    // to a live object, so garde is tested before a member is used.
    QPointer<DialogSignalerBug> garde(this);
    const std::shared_ptr<ServiceDebug> debug = _serviceDebug;
    // Kept by this coroutine: the replies stay valid if the dialog goes meanwhile.
    const std::shared_ptr<QNetworkAccessManager> reseau = _reseau;
    // C++ does not allow co_await inside a handler, so the catch block just stores the text here
    // and the popup is awaited after it.
    std::optional<QString> echec;
    try {
        QNetworkRequest requete(adresseRapportVerifiee());
        requete.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        // A redirect may only stay on the same scheme, host and port.
        requete.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
        // The deleter leaves the deletion to the event loop, as Qt asks for replies, and it runs
        // on each way out of the block: return, exception or normal end. The report is built here,
        // before the wait, while the dialog is known to exist.
        std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reponse(
            reseau->post(requete, _construireRapport()), [](QNetworkReply* r) { r->deleteLater(); });
        QNetworkReply* brute = reponse.get();
        bool delaiDepasse = false;
        // Over the whole exchange: a peer sending a byte now and then does not hold it open.
        auto* minuterie = new QTimer(brute);
        minuterie->setSingleShot(true);
        minuterie->setTimerType(Qt::PreciseTimer);
        // The abort finishes the reply and so wakes the co_await below. The flag tells this ending
        // apart from other network failures, so that the time limit gets its own message.
        QObject::connect(minuterie, &QTimer::timeout, brute, [brute, &delaiDepasse] {
            delaiDepasse = true;
            brute->abort();
        });
        minuterie->start(delaiRapportMs);
        // The dialog gone (with its window, or the program ending), the report is dropped at the
        // next delivery of posted events: its wait does not hold what it uses until the delay.
        QObject::connect(this, &QObject::destroyed, brute,
                         [brute] { QMetaObject::invokeMethod(brute, &QNetworkReply::abort, Qt::QueuedConnection); });
        co_await brute;
        minuterie->stop();
        // If the dialog was destroyed or hidden meanwhile, the send ends here without a log line,
        // a notice or the e-mail offer.
        if (!garde || !garde->isVisible())
            co_return;
        if (delaiDepasse)
            throw std::runtime_error(
                traduire(QStringLiteral("signaler_bug.aucune_reponse"), {{QStringLiteral("ms"), delaiRapportMs}}).toStdString());
        // No status code means that no HTTP response came, as with a refused connection; a status
        // such as 500 goes on to the failure text below. The time limit is tested first, because
        // an aborted reply may have no status either.
        const QVariant statut = brute->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!statut.isValid())
            throw std::runtime_error(brute->errorString().toStdString());
        const QByteArray corps = brute->readAll();
        const int code = statut.toInt();
        // Success takes a status of exactly 200, a JSON object and a success member holding the
        // boolean true. A 201, or a 200 whose success is the string "true", falls through to the
        // failure text.
        if (code == 200) {
            QJsonParseError erreurJson;
            const QJsonDocument document = QJsonDocument::fromJson(corps, &erreurJson);
            if (erreurJson.error != QJsonParseError::NoError || !document.isObject())
                throw std::runtime_error(traduire(QStringLiteral("signaler_bug.reponse_illisible"),
                                                  {{QStringLiteral("erreur"), erreurJson.errorString()}})
                                             .toStdString());
            if (document.object().value(QStringLiteral("success")) == QJsonValue(true)) {
                debug->succes(traduire(QStringLiteral("signaler_bug.debug_envoi_succes")), sourceSignalement);
                // Shown on the parent when there is one, since accept() hides this dialog right
                // afterwards.
                HelperScreen::afficherSnackBarSucces(parentWidget() ? parentWidget() : this,
                                                     traduire(QStringLiteral("signaler_bug.envoi_succes")));
                _envoiEnCours = false;
                accept();
                co_return;
            }
        }
        // The bytes are decoded first and cut afterwards, so the limit of 200 applies to the
        // decoded text and does not split a byte sequence.
        echec = QStringLiteral("HTTP ") + QString::number(code) + QStringLiteral(" — ")
                + QString::fromUtf8(corps).left(longueurCorpsJournalise);
    } catch (...) {
        // The exception may have been thrown before or after the wait, so the dialog is checked
        // here too before _echec is called on it.
        if (!garde || !garde->isVisible())
            co_return;
        echec = texteErreur(std::current_exception());
    }
    // echec holds a value on each path that arrives here: success and the silent exits have
    // already returned, and the rest set it just above.
    _echec(*echec);
    co_await _afficherPopupFallback();
}

void DialogSignalerBug::_echec(const QString& texte)
{
    _serviceDebug->erreur(traduire(QStringLiteral("signaler_bug.debug_envoi_erreur"), {{QStringLiteral("erreur"), texte}}),
                          sourceSignalement, std::nullopt, texte);
    // The flag and the buttons are released before the e-mail popup appears, so the user can try
    // again once it is closed.
    _envoiEnCours = false;
    _actions->definirEnregistrement(false);
}

QCoro::Task<> DialogSignalerBug::_afficherPopupFallback()
{
    if (!isVisible())
        co_return;
    auto* alerte = new QDialog(this);
    alerte->setObjectName(QStringLiteral("popupFallbackBug"));
    alerte->setWindowTitle(traduire(QStringLiteral("signaler_bug.fallback_titre")));
    HelperDialog::elargirPourTitre(alerte);
    auto* colonne = new QVBoxLayout(alerte);
    auto* enTete = new QHBoxLayout;
    auto* icone = new QLabel;
    icone->setPixmap(Pictogrammes::icone(Pictogramme::erreur, rougeSignalement).pixmap(24, 24));
    enTete->addWidget(icone);
    auto* titre = new QLabel(traduire(QStringLiteral("signaler_bug.fallback_titre")));
    titre->setTextFormat(Qt::PlainText);
    QFont gras = titre->font();
    gras.setBold(true);
    titre->setFont(gras);
    enTete->addWidget(titre, 1);
    colonne->addLayout(enTete);
    auto* texte = new QLabel(traduire(QStringLiteral("signaler_bug.fallback_corps")));
    texte->setTextFormat(Qt::PlainText);
    texte->setWordWrap(true);
    colonne->addWidget(texte);
    auto* boutons = new QDialogButtonBox;
    auto* annuler = boutons->addButton(traduire(QStringLiteral("commun.annuler")), QDialogButtonBox::RejectRole);
    annuler->setObjectName(QStringLiteral("annulerFallback"));
    auto* courriel = boutons->addButton(traduire(QStringLiteral("signaler_bug.fallback_envoyer_mail")),
                                        QDialogButtonBox::AcceptRole);
    courriel->setObjectName(QStringLiteral("envoyerMailFallback"));
    courriel->setIcon(Pictogrammes::icone(Pictogramme::courriel, Qt::white));
    courriel->setStyleSheet(QStringLiteral("QPushButton { background-color: #FF9800; color: white; }"));
    // Makes Enter choose the e-mail.
    courriel->setDefault(true);
    connect(boutons, &QDialogButtonBox::accepted, alerte, &QDialog::accept);
    connect(boutons, &QDialogButtonBox::rejected, alerte, &QDialog::reject);
    colonne->addWidget(boutons);

    // open() returns at once, without a nested event loop; the user's choice arrives through the
    // wait below.
    alerte->open();
    // Destroyed before it answers (with this dialog, or the program ending): no mail.
    AttenteFermeture fermeture(alerte);
    const std::optional<int> choix = co_await fermeture;
    // Without an answer the popup is gone, perhaps along with this dialog, so neither alerte nor a
    // member may be used from here on.
    if (!choix)
        co_return;
    // Closing merely hides the popup. Without this call it would live on as a child of the dialog,
    // one more after each failed send.
    alerte->deleteLater();
    if (*choix == QDialog::Accepted)
        co_await _ouvrirMailto();
}

// Takes the log text under the same two conditions as the JSON report. With the description
// "Crash" and the log text "A", the body is Crash, an empty line, the separator line, A and a
// closing line break.
QString DialogSignalerBug::_construireCorpsMailto() const
{
    QString corps = _description->toPlainText().trimmed() + QLatin1Char('\n');
    const QString messages = _messages->toPlainText();
    if (_inclureMessages && !messages.isEmpty())
        corps += QStringLiteral("\n--- Messages de debug ---\n") + messages + QLatin1Char('\n');
    return corps;
}

QCoro::Task<> DialogSignalerBug::_ouvrirMailto()
{
    QUrl lien;
    lien.setScheme(QStringLiteral("mailto"));
    lien.setPath(QSettings().value(cleAdresseContact, adresseContactParDefaut).toString());
    // Every value fully encoded: a "&cc=" typed in the description stays part of the body.
    QUrlQuery requete;
    // QUrlQuery does not encode reserved characters such as & by itself, hence the explicit step:
    // "a & b" becomes a%20%26%20b.
    requete.addQueryItem(QStringLiteral("subject"), QString::fromLatin1(QUrl::toPercentEncoding(sujetCourriel)));
    requete.addQueryItem(QStringLiteral("body"), QString::fromLatin1(QUrl::toPercentEncoding(_construireCorpsMailto())));
    lien.setQuery(requete);
    _serviceDebug->info(traduire(QStringLiteral("signaler_bug.debug_fallback_mailto")), sourceSignalement, std::nullopt,
                        true);
    // Held in a local variable, and so in the coroutine's frame, which keeps the service alive
    // while ouvrirUrl is awaited.
    const auto navigation = obtenirInstance<ServiceNavigationWeb>();
    // FullyEncoded keeps the percent sequences in the string; the default form of toString would
    // decode some of them, such as %20.
    const QString adresse = lien.toString(QUrl::FullyEncoded);
    co_await navigation->ouvrirUrl(adresse);
}
