/*
 * Builds two combo boxes from the same list of supported languages, each entry carrying its
 * language code as item data. A choice by the user sends that code to Traductions, the state both
 * selectors share. On a LanguageChange event each one realigns its selected entry with the
 * language found there. The closed face is painted from Traductions too, not from the selected
 * entry, so its text can differ from the list's.
 */
#include "presentation/widgets/menu/selecteur_langue.h"

#include "config/enumerations.h"
#include "plateforme/traductions.h"
#include "presentation/widgets/helper_screen.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QPointer>
#include <QStylePainter>
#include <QTimer>

namespace {

constexpr int largeurMaxLibelleLangueInterface = 80;

QIcon drapeauLangueInterface(LangueSupporte langue)
{
    return QIcon(QStringLiteral(":/") + donneesLangue(langue).drapeau);
}

// Draws the closed face: the frame and arrow of the style, then the flag and the text.
void dessinerFaceSelecteurLangue(QComboBox* selecteur, const QIcon& drapeau, const QString& texte, bool gras)
{
    QStylePainter peintre(selecteur);
    QStyleOptionComboBox option;
    // initFrom copies only what all widgets share, such as state, rectangle and palette; the combo
    // box fields have to be filled by hand below.
    option.initFrom(selecteur);
    option.editable = false;
    option.frame = true;
    option.iconSize = selecteur->iconSize();
    option.currentIcon = drapeau;
    option.currentText = texte;
    // The frame goes first because the label is drawn over it.
    peintre.drawComplexControl(QStyle::CC_ComboBox, option);
    QFont police = selecteur->font();
    police.setBold(gras);
    peintre.setFont(police);
    peintre.drawControl(QStyle::CE_ComboBoxLabel, option);
}

// Tooltips are not shown, neither on the selector nor in its list.
class FiltreSansInfobulleLangue : public QObject {
public:
    using QObject::QObject;

protected:
    // Returning true stops the event here; other types go on to the view as usual.
    bool eventFilter(QObject*, QEvent* evenement) override { return evenement->type() == QEvent::ToolTip; }
};

void installerSansInfobulleLangue(QComboBox* selecteur)
{
    // Tooltip events of the list reach the view's viewport, so the filter sits there. The selector
    // owns the filter, which is deleted with it.
    selecteur->view()->viewport()->installEventFilter(new FiltreSansInfobulleLangue(selecteur));
}

void changerLangueInterface(const QString& code)
{
    Traductions::instance().changerLangue(code);
}

} // namespace

SelecteurLangueWidget::SelecteurLangueWidget(QWidget* parent) : QComboBox(parent)
{
    setFixedWidth(largeur);
    setFocusPolicy(Qt::StrongFocus);
    // The entries must stand in enumerator order, numbered from 0: _suivreLangueActuelle uses the
    // enumerator's value as the index.
    for (const LangueSupporte langue : valeursEnum<LangueSupporte>()) {
        const DonneesLangue donnees = donneesLangue(langue);
        addItem(drapeauLangueInterface(langue),
                fontMetrics().elidedText(donnees.libelle, Qt::ElideRight, largeurMaxLibelleLangueInterface), donnees.code);
    }
    // The list is wider than the closed face, which only shows the code.
    view()->setMinimumWidth(largeurMaxLibelleLangueInterface + iconSize().width() + 40);
    installerSansInfobulleLangue(this);
    _suivreLangueActuelle();
    // activated comes only from a user's choice, so the setCurrentIndex calls that follow a
    // language change do not lead back into _choisir.
    connect(this, &QComboBox::activated, this, &SelecteurLangueWidget::_choisir);
}

void SelecteurLangueWidget::_suivreLangueActuelle()
{
    setCurrentIndex(static_cast<int>(langueDepuisCode(Traductions::instance().langueActuelle())));
}

void SelecteurLangueWidget::_choisir(int index)
{
    const QString code = itemData(index).toString();
    changerLangueInterface(code);
    // Once the interface has been redrawn in the new language.
    QTimer::singleShot(0, this, [this, code] {
        HelperScreen::afficherSnackBarSucces(
            this, code.toUpper() + QStringLiteral(" - ") + traduire(QStringLiteral("messages.langue_changee")));
    });
}

void SelecteurLangueWidget::paintEvent(QPaintEvent*)
{
    const LangueSupporte langue = langueDepuisCode(Traductions::instance().langueActuelle());
    dessinerFaceSelecteurLangue(this, drapeauLangueInterface(langue), donneesLangue(langue).code.toUpper(), true);
}

void SelecteurLangueWidget::changeEvent(QEvent* evenement)
{
    if (evenement->type() == QEvent::LanguageChange)
        _suivreLangueActuelle();
    QComboBox::changeEvent(evenement);
}

bool SelecteurLangueWidget::event(QEvent* evenement)
{
    if (evenement->type() == QEvent::ToolTip)
        return true;
    return QComboBox::event(evenement);
}

SelecteurLangueColonneWidget::SelecteurLangueColonneWidget(QWidget* parent) : QComboBox(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setMinimumWidth(0);
    // The width hint no longer depends on the entries' texts, so translating them again does not
    // widen the cell.
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // Texts start empty and are filled by _traduireEntrees, here and after each language change.
    for (const LangueSupporte langue : valeursEnum<LangueSupporte>())
        addItem(drapeauLangueInterface(langue), QString(), donneesLangue(langue).code);
    _traduireEntrees();
    installerSansInfobulleLangue(this);
    connect(this, &QComboBox::activated, this, &SelecteurLangueColonneWidget::_choisir);
}

void SelecteurLangueColonneWidget::_traduireEntrees()
{
    // Keys are matched to entries by position, so they must follow the order of valeursEnum; the
    // loop stops at the shorter of the two.
    static const QStringList cles{QStringLiteral("menu.francais"), QStringLiteral("menu.anglais"),
                                  QStringLiteral("menu.espagnol")};
    for (int i = 0; i < count() && i < cles.size(); ++i)
        setItemText(i, traduire(cles.at(i)));
    // Looked up by code, not by enumerator value; findData gives -1 for a code without an entry,
    // and the first one is then selected.
    const int actuelle = findData(Traductions::instance().langueActuelle());
    setCurrentIndex(actuelle >= 0 ? actuelle : 0);
}

void SelecteurLangueColonneWidget::_choisir(int index)
{
    changerLangueInterface(itemData(index).toString());
}

void SelecteurLangueColonneWidget::paintEvent(QPaintEvent*)
{
    // Any code but the three shows French.
    const LangueSupporte langue = langueDepuisCode(Traductions::instance().langueActuelle());
    dessinerFaceSelecteurLangue(this, drapeauLangueInterface(langue), donneesLangue(langue).libelle, false);
}

void SelecteurLangueColonneWidget::changeEvent(QEvent* evenement)
{
    if (evenement->type() == QEvent::LanguageChange)
        _traduireEntrees();
    QComboBox::changeEvent(evenement);
}

bool SelecteurLangueColonneWidget::event(QEvent* evenement)
{
    if (evenement->type() == QEvent::ToolTip)
        return true;
    return QComboBox::event(evenement);
}
