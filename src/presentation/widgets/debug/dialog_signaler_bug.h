#pragma once
// The bug report: the user describes the problem, may attach the debug log (masked, and
// editable before sending), and sends it by HTTPS to the reporting service. When the service
// does not confirm the report, a mail link to the contact address is offered instead.
//
// The two addresses are settings: the report's (HTTPS; plain http only to this machine) and
// the contact's.
#include <QCoro/QCoroTask>
#include <QDialog>
#include <memory>

class ActionsDialog;
class QCheckBox;
class QNetworkAccessManager;
class QPlainTextEdit;
class QScrollArea;
class ServiceDebug;

class DialogSignalerBug : public QDialog {
    Q_OBJECT
public:
    static const QString cleUrlRapport;
    static const QString cleAdresseContact;
    static const QString sujetCourriel;

    explicit DialogSignalerBug(std::shared_ptr<ServiceDebug> serviceDebug, QWidget* parent = nullptr);
    ~DialogSignalerBug() override;

    // The text of the mail link's body.
    QString _construireCorpsMailto() const;

private:
    void _basculerMessages(bool valeur);
    QCoro::Task<> _envoyerRapport();
    // The JSON object sent: the trimmed description and, when attached and not empty, the
    // messages as they stand.
    QByteArray _construireRapport() const;
    QCoro::Task<> _afficherPopupFallback();
    QCoro::Task<> _ouvrirMailto();
    void _definirDescriptionManquante(bool manquante);
    void _echec(const QString& texte);
    // The middle part as tall as its content, up to 80 % of the screen for the whole dialog.
    void _ajusterHauteur();

    std::shared_ptr<ServiceDebug> _serviceDebug;
    std::shared_ptr<QNetworkAccessManager> _reseau;
    QScrollArea* _defilement;
    QWidget* _milieu;
    QPlainTextEdit* _description;
    QCheckBox* _caseMessages;
    QPlainTextEdit* _messages;
    ActionsDialog* _actions;
    bool _inclureMessages = false;
    bool _envoiEnCours = false;
};
