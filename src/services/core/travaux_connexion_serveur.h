#pragma once
// What runs around a server connection besides the server manager's own steps: the methods'
// presets, the caches, the change queue taking up its entries, the shop's configuration and
// categories read again, and the retry of changes that failed for want of a connection when
// the manager announces a reconnection. The wiring installs them; so do test set-ups that
// build a server manager of their own.
#include <memory>

class GestionnaireServeurs;
class ServiceDebug;

void enregistrerTravauxConnexion(GestionnaireServeurs& serveurs, std::shared_ptr<ServiceDebug> debug);
