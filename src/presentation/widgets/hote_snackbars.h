#pragma once
// The floating snackbars of one window: one at a time, in the order asked, 450 px wide at the
// bottom centre. A snackbar whose page is destroyed before or while it shows is dropped. One
// with an action stays after its duration until its "OK" runs the action or it is dismissed.
#include <QColor>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <chrono>
#include <functional>

class QWidget;
class QTimer;

struct DemandeSnackBar {
    QPointer<QWidget> page{};
    QString texte{};
    QColor fond{};
    std::chrono::milliseconds duree{1000};
    int lignesMax = 0;                 // 0: no limit
    std::function<void()> action{};    // set: an "OK" button, and the snackbar stays until used
    QString libelleAction{};           // the action button's text; "OK" when empty
    std::function<void(QWidget*)> onAffichee{}; // called with the snackbar once it is on screen
};

class HoteSnackBars : public QObject {
    Q_OBJECT
public:
    // The host of the page's window, made at the first request.
    static HoteSnackBars* pour(QWidget* page);

    // The duration of the snackbars shown without one (1 s); tests shorten it.
    static std::chrono::milliseconds dureeParDefaut();
    static void definirDureeParDefaut(std::chrono::milliseconds duree);

    // The request's number, by which it can be taken away later.
    quint64 afficher(DemandeSnackBar demande);
    // The snackbar on screen, if any.
    QWidget* snackBarAffichee() const { return _affichee; }
    // Takes that request's snackbar away: off the screen (the next waiting one follows) or out
    // of the queue; any other snackbar stays.
    void masquer(quint64 numero);

protected:
    bool eventFilter(QObject* objet, QEvent* evenement) override;

private:
    explicit HoteSnackBars(QWidget* fenetre);
    void _afficherSuivante();
    void _fermer();
    void _placer();

    struct DemandeNumerotee {
        quint64 numero;
        DemandeSnackBar demande;
    };

    QWidget* _fenetre;
    QList<DemandeNumerotee> _enAttente;
    QPointer<QWidget> _affichee;
    quint64 _numeroAffichee = 0;
    quint64 _dernierNumero = 0;
    QPointer<QWidget> _pageAffichee;
    QTimer* _minuterie;
    bool _persistante = false;
};
