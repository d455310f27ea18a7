/*
 * Looks up default column widths by field name and paints the filter icon, once as a clickable
 * cell and once as a column title. Both painters centre a fixed square in the rectangle they
 * receive, so the icon keeps its size whatever the column width.
 */
#include "presentation/screens/attributs_caracteristiques/colonnes_groupes_valeurs.h"

#include "config/constantes_interface.h"
#include "presentation/widgets/pictogrammes.h"

#include <QHash>
#include <QPainter>

int largeurColonneGroupeValeur(const QString& champ)
{
    // One table serves the fields of both pages. It is built on the first call and only read
    // afterwards, so a new column needs an entry here unless 100 suits it.
    static const QHash<QString, int> largeurs{
        {QStringLiteral("Filtrer"), 50},          {QStringLiteral("id_attribute_group"), 120},
        {QStringLiteral("name"), 220},            {QStringLiteral("public_name"), 220},
        {QStringLiteral("is_color_group"), 130},  {QStringLiteral("group_type"), 140},
        {QStringLiteral("position"), 110},        {QStringLiteral("nombreAttributs"), 130},
        {QStringLiteral("boutiques"), 120},       {QStringLiteral("id_attribute"), 120},
        {QStringLiteral("color"), 120},           {QStringLiteral("id_feature"), 160},
        {QStringLiteral("id_lang"), 110},         {QStringLiteral("id_feature_value"), 130},
        {QStringLiteral("custom"), 130},          {QStringLiteral("value"), 220}};
    return largeurs.value(champ, 100);
}

RenduCellule celluleFiltre(const QColor& couleur, std::function<void(const LigneGrille&)> surClic)
{
    return RenduCellule{.peindre =
                            [couleur](QPainter& p, const ContexteCellule& c) {
                                // The square starts 10 pixels before the centre on both axes: a
                                // centre at x = 25 gives 15. The colour is captured by value
                                // because painting happens after this function has returned.
                                const QRect zone(c.zone.center().x() - 10, c.zone.center().y() - 10, 20, 20);
                                Pictogrammes::icone(Pictogramme::filtre, couleur).paint(&p, zone);
                            },
                        .surClic = std::move(surClic)};
}

RenduTitre titreFiltre()
{
    return [](QPainter& p, const QRect& zone) {
        const QRect icone(zone.center().x() - 9, zone.center().y() - 9, 18, 18);
        Pictogrammes::icone(Pictogramme::filtre, ConstantesInterface::couleurGrisFonce()).paint(&p, icone);
    };
}
