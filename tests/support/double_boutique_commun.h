#pragma once
// What the read and write sides of the shop double share: the shop's answer headers, its
// error envelope and the start of its XML documents.
#include "double_boutique.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

class QXmlStreamWriter;

namespace tests {

using EntetesReponseDouble = QList<QPair<QByteArray, QByteArray>>;
using ErreurShopDouble = QPair<int, QString>; // code, message

extern const QString espaceXlinkDouble;

// Content-Type (JSON or XML) and the shop's own headers.
EntetesReponseDouble entetesWebserviceDouble(bool json);
// {"errors": [{"code", "message"}…]} or <errors><error><code>… in the answer's format.
ReponseDouble erreurWebserviceDouble(int statut, const QList<ErreurShopDouble>& erreurs, bool json);
// The declaration and <prestashop> with the XLink namespace, left open.
void ouvrirDocumentXmlDouble(QXmlStreamWriter& xml);
void ecrireCdataDouble(QXmlStreamWriter& xml, const QString& nom, const QString& texte);

} // namespace tests
