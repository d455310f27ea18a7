#pragma once
// One entry of the waiting list: a card whose header shows the status dot, the entity and
// field, the relative date, the retry and cancel buttons the entry allows and a chevron;
// opened (a click on the header, or Space), it shows the error in full and the values.
#include "entites/journal_modification.h"

#include <QFrame>
#include <functional>

class QLabel;
class QToolButton;

// "il y a 5 min" up to a week back; older or future dates as "dd/MM/yyyy HH:mm". `maintenant`
// is the reference time (now unless told).
QString formaterDateRelative(const DateHeure& date, std::optional<DateHeure> maintenant = std::nullopt);
// The colour of a journal status: waiting orange, in progress blue, synchronised green,
// failed red, cancelled grey.
QColor couleurStatutSynchronisation(StatutSynchronisation statut);

class WidgetItemModification : public QFrame {
    Q_OBJECT
public:
    using ActionEntree = std::function<void(qint64 id)>;

    WidgetItemModification(JournalModification entree, ActionEntree onRetry, ActionEntree onAnnuler,
                           QWidget* parent = nullptr);

    const JournalModification& entree() const { return _entree; }
    bool estDeplie() const { return _deplie; }
    void basculer();
    // The relative date moves on while the entry stays the same.
    void actualiserDate();

Q_SIGNALS:
    void depliageChange(bool deplie);

protected:
    void mouseReleaseEvent(QMouseEvent* evenement) override;
    void keyPressEvent(QKeyEvent* evenement) override;

private:
    QWidget* _construireEntete();
    QWidget* _construireDetails();

    JournalModification _entree;
    ActionEntree _onRetry;
    ActionEntree _onAnnuler;
    bool _deplie = false;
    QWidget* _entete = nullptr;
    QLabel* _date = nullptr;
    QLabel* _erreurCourte = nullptr;
    QWidget* _details = nullptr;
    QToolButton* _chevron = nullptr;
};
