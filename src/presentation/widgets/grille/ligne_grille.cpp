/*
 * Stores each row as a list of values beside a list of field names that several rows can point to.
 * A lookup by name goes through the hash of the names to a position, and that position reads the
 * value list, so both must keep the same order. The value list may be shorter than the names, or
 * empty, and a missing or invalid value counts as no value.
 */
#include "presentation/widgets/grille/ligne_grille.h"

ChampsLigne::ChampsLigne(const QStringList& noms)
{
    _noms.reserve(noms.size());
    _positions.reserve(noms.size());
    for (const QString& nom : noms)
        ajouter(nom);
}

QExplicitlySharedDataPointer<const ChampsLigne> ChampsLigne::creer(const QStringList& noms)
{
    return QExplicitlySharedDataPointer<const ChampsLigne>(new ChampsLigne(noms));
}

int ChampsLigne::ajouter(const QString& nom)
{
    // A repeated name gets the place it already has: "id", "nom", "id" gives 0, 1, 0 and two
    // names.
    const auto trouve = _positions.constFind(nom);
    if (trouve != _positions.constEnd())
        return *trouve;
    const int position = static_cast<int>(_noms.size());
    _noms.append(nom);
    _positions.insert(nom, position);
    return position;
}

LigneGrille::LigneGrille(std::initializer_list<std::pair<QString, QVariant>> valeurs)
{
    auto* champs = new ChampsLigne;
    // The raw pointer can go on adding names because no other row shares them yet.
    _champs = QExplicitlySharedDataPointer<const ChampsLigne>(champs);
    for (const auto& [champ, valeur] : valeurs) {
        const int position = champs->ajouter(champ);
        _valeurs.resize(champs->taille());
        _valeurs[position] = valeur;
    }
}

LigneGrille::LigneGrille(QExplicitlySharedDataPointer<const ChampsLigne> champs) : _champs(std::move(champs)) {}

const QVariant& LigneGrille::valeurNulle()
{
    static const QVariant nulle;
    return nulle;
}

QVariant LigneGrille::value(const QString& champ, const QVariant& defaut) const
{
    const int position = _champs ? _champs->position(champ) : -1;
    if (position < 0 || !valeurA(position).isValid())
        return defaut;
    return valeurA(position);
}

bool LigneGrille::contains(const QString& champ) const
{
    const int position = _champs ? _champs->position(champ) : -1;
    return position >= 0 && valeurA(position).isValid();
}

void LigneGrille::insert(const QString& champ, const QVariant& valeur)
{
    int position = _champs ? _champs->position(champ) : -1;
    if (position < 0) {
        // A field the names do not hold: added to names of this row's own, copied first when
        // other rows share them.
        ChampsLigne* propres = nullptr;
        // A count of 1 means this row is the sole holder. A handle kept elsewhere, as by a grid's
        // model, counts too and forces the copy.
        if (_champs && _champs->ref.loadRelaxed() == 1) {
            propres = const_cast<ChampsLigne*>(_champs.data());
        } else {
            propres = _champs ? new ChampsLigne(*_champs) : new ChampsLigne;
            _champs = QExplicitlySharedDataPointer<const ChampsLigne>(propres);
        }
        position = propres->ajouter(champ);
    }
    definirA(position, valeur);
}

qsizetype LigneGrille::size() const
{
    qsizetype nombre = 0;
    for (const QVariant& valeur : _valeurs)
        nombre += valeur.isValid() ? 1 : 0;
    return nombre;
}

QStringList LigneGrille::keys() const
{
    QStringList cles;
    for (qsizetype i = 0; i < _valeurs.size(); ++i) {
        // A valid value implies that _champs is set, since values are made to the size of the
        // names.
        if (_valeurs.at(i).isValid())
            cles.append(_champs->noms().at(i));
    }
    return cles;
}
