#pragma once
// The first screen: after its first frame it opens the local database, marks every saved server
// disconnected and runs the second registration phase, then gives its place in the navigation
// stack to the home screen, and only then moves secrets still held in clear into the credential
// store. On failure the error stays on screen; there is no retry.
#include <QCoro/QCoroTask>
#include <QWidget>

#include <functional>

class QLabel;
class QProgressBar;

// The second registration phase, as the wiring registers it in the locator (the screen sits
// below the wiring and does not name it).
struct PhaseInitialisationServices {
    std::function<QCoro::Task<>()> executer;
};

class InitialisationScreen : public QWidget {
    Q_OBJECT
public:
    explicit InitialisationScreen(QWidget* parent = nullptr);

    QString messageStatut() const;

protected:
    void paintEvent(QPaintEvent* evenement) override;

private:
    QCoro::Task<> _initialiserServices();
    void _changerStatut(const QString& texte);
    void _remplacerParAccueil();

    QProgressBar* _indicateur;
    QLabel* _statut;
    bool _demarre = false;
};
