#pragma once
// What a page lays over its content while its data synchronises, following its
// GestionnaireFeedbackSynchronisation: shown only while the state is visible and running.
#include <QPointer>
#include <QWidget>

class BarreProgressionSync;
class GestionnaireFeedbackSynchronisation;
class QLabel;
struct EtatSynchronisation;

// The progress card, or nothing (hidden, so it takes no room in its layout).
class VueFeedbackSynchronisation : public QWidget {
    Q_OBJECT
public:
    explicit VueFeedbackSynchronisation(GestionnaireFeedbackSynchronisation& gestionnaire, QWidget* parent = nullptr);

    // The card while shown, else null.
    BarreProgressionSync* carte() const { return _carte; }

private:
    void _suivre(const EtatSynchronisation& etat);

    QPointer<BarreProgressionSync> _carte;
};

// A dimmed layer over its parent's whole area with a centred card: a spinner and, when there
// is one, the state's message.
class VueFeedbackSynchronisationCompact : public QWidget {
    Q_OBJECT
public:
    explicit VueFeedbackSynchronisationCompact(GestionnaireFeedbackSynchronisation& gestionnaire, QWidget* parent = nullptr);

    QString message() const;

protected:
    bool eventFilter(QObject* objet, QEvent* evenement) override;
    void paintEvent(QPaintEvent* evenement) override;

private:
    void _suivre(const EtatSynchronisation& etat);
    void _couvrirParent();

    QLabel* _message;
};

// Whether a page shows its synchronisation progress for this state.
bool feedbackSynchronisationAffiche(const EtatSynchronisation& etat);
