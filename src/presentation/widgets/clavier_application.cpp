#include "presentation/widgets/clavier_application.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QTextEdit>

namespace {

// Dark blue outside, white inside: visible on the blue filled buttons and on white alike.
const QColor couleurAnneauFocus(0xFF0D47A1);

bool estToucheEntree(const QKeyEvent& touche)
{
    return (touche.key() == Qt::Key_Return || touche.key() == Qt::Key_Enter) &&
           (touche.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// Check boxes and radio buttons keep Enter for the dialog's default button.
bool boutonPresseParEntree(QObject* objet)
{
    auto* bouton = qobject_cast<QAbstractButton*>(objet);
    return bouton && !qobject_cast<QCheckBox*>(bouton) && !qobject_cast<QRadioButton*>(bouton) && bouton->isEnabled();
}

// A widget's own handling of an event, without the application's filters and without passing a
// key it ignores on to its parents (a dialog would press its default button instead).
struct TraitementPropre : QWidget {
    static void traiter(QWidget* widget, QEvent* evenement)
    {
        const auto evenementWidget = &TraitementPropre::event;
        (widget->*evenementWidget)(evenement);
    }
};

void peindreAnneauFocus(QWidget* widget)
{
    QPainter peintre(widget);
    const QRectF bord = QRectF(widget->rect()).adjusted(1, 1, -1, -1);
    peintre.setRenderHint(QPainter::Antialiasing);
    peintre.setBrush(Qt::NoBrush);
    peintre.setPen(QPen(couleurAnneauFocus, 2));
    peintre.drawRoundedRect(bord, 4, 4);
    peintre.setPen(QPen(Qt::white, 1));
    peintre.drawRoundedRect(bord.adjusted(1.5, 1.5, -1.5, -1.5), 3, 3);
}

// A scroll area's own face is covered by its viewport and the viewport by its content: the ring
// goes on a see-through layer over the viewport, above the content.
class AnneauDefilement : public QWidget {
public:
    explicit AnneauDefilement(QAbstractScrollArea* defilement) : QWidget(defilement), _defilement(defilement)
    {
        setObjectName(QStringLiteral("anneauFocusDefilement"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        placer();
        show();
    }

    QWidget* vue() const { return _defilement->viewport(); }

    void placer()
    {
        setGeometry(_defilement->viewport()->geometry());
        raise();
    }

protected:
    void paintEvent(QPaintEvent*) override { peindreAnneauFocus(this); }

private:
    QAbstractScrollArea* _defilement;
};

class FiltreClavierApplication : public QObject {
public:
    explicit FiltreClavierApplication(QObject* parent) : QObject(parent)
    {
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* nouveau) {
            if (_cible)
                _cible->update();
            delete _anneauDefilement;
            _focus = nouveau && anneauFocusDessine(nouveau) ? nouveau : nullptr;
            auto* defilement = qobject_cast<QAbstractScrollArea*>(_focus.data());
            _cible = defilement ? nullptr : _focus.data();
            if (defilement)
                _anneauDefilement = new AnneauDefilement(defilement);
            if (_cible)
                _cible->update();
        });
    }

protected:
    bool eventFilter(QObject* objet, QEvent* evenement) override
    {
        if (evenement->type() == QEvent::Paint && _cible && objet == _cible && _focus &&
            _focus->hasFocus()) {
            // The widget paints itself first, then the ring goes on top, inside its bounds, so
            // that it moves and scrolls with it.
            QWidget* widget = _cible;
            TraitementPropre::traiter(widget, evenement);
            peindreAnneauFocus(widget);
            return true;
        }
        if ((evenement->type() == QEvent::Resize || evenement->type() == QEvent::Move) && _anneauDefilement &&
            objet == _anneauDefilement->vue()) {
            _anneauDefilement->placer();
            return false;
        }
        if (evenement->type() == QEvent::KeyPress && objet == QApplication::focusWidget() &&
            estToucheEntree(*static_cast<QKeyEvent*>(evenement)) && boutonPresseParEntree(objet)) {
            auto* bouton = static_cast<QAbstractButton*>(objet);
            QPointer<QAbstractButton> garde(bouton);
            // The button's own answer to Enter first (a dialog's button clicks itself).
            evenement->accept();
            TraitementPropre::traiter(bouton, evenement);
            if (garde && !evenement->isAccepted())
                garde->click();
            evenement->accept();
            return true;
        }
        return QObject::eventFilter(objet, evenement);
    }

private:
    QPointer<QWidget> _focus;
    QPointer<QWidget> _cible; // where the ring is painted
    QPointer<AnneauDefilement> _anneauDefilement;
};

} // namespace

bool anneauFocusDessine(const QWidget* widget)
{
    if (!widget || widget->focusPolicy() == Qt::NoFocus)
        return false;
    if (qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QTextEdit*>(widget) ||
        qobject_cast<const QPlainTextEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget) ||
        qobject_cast<const QAbstractItemView*>(widget))
        return false;
    const auto* liste = qobject_cast<const QComboBox*>(widget);
    return !liste || !liste->isEditable();
}

void installerClavierApplication(QApplication& application)
{
    if (application.findChild<QObject*>(QStringLiteral("filtreClavierApplication"), Qt::FindDirectChildrenOnly))
        return;
    auto* filtre = new FiltreClavierApplication(&application);
    filtre->setObjectName(QStringLiteral("filtreClavierApplication"));
    application.installEventFilter(filtre);
}
