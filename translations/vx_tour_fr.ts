<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr">
<context>
    <name>AppTourText</name>
    <message>
        <source>Tour Guide</source>
        <translation>Guide</translation>
    </message>
    <message>
        <source>Choose a guide</source>
        <translation>Choisir un guide</translation>
    </message>
    <message>
        <source>Replay the full walkthrough, or jump straight into a specific workflow.</source>
        <translation>Rejouez la visite complete ou allez directement a un flux de travail precis.</translation>
    </message>
    <message>
        <source>Skip</source>
        <translation>Ignorer</translation>
    </message>
    <message>
        <source>Finish</source>
        <translation>Terminer</translation>
    </message>
    <message>
        <source>Skip tour</source>
        <translation>Passer la visite</translation>
    </message>
    <message>
        <source>Team Setup</source>
        <translation>Configuration de l equipe</translation>
    </message>
    <message>
        <source>Full App Tour</source>
        <translation>Tour complet</translation>
    </message>
    <message>
        <source>Stock &amp; Pricing</source>
        <translation>Stock et prix</translation>
    </message>
    <message>
        <source>Sales &amp; POS</source>
        <translation>Ventes et POS</translation>
    </message>
    <message>
        <source>Orders</source>
        <translation>Commandes</translation>
    </message>
    <message>
        <source>Expenses</source>
        <translation>Depenses</translation>
    </message>
    <message>
        <source>Reports &amp; Dashboard</source>
        <translation>Rapports et tableau de bord</translation>
    </message>
    <message>
        <source>Business Management</source>
        <translation>Gestion de l entreprise</translation>
    </message>
    <message>
        <source>Create Users</source>
        <translation>Creer des utilisateurs</translation>
    </message>
    <message>
        <source>Follow the complete setup and daily workflow from stock to reports.</source>
        <translation>Suivez toute la configuration et le travail quotidien, du stock aux rapports.</translation>
    </message>
    <message>
        <source>Open inventory, enter supplier invoices, then create price tiers.</source>
        <translation>Ouvrez l inventaire, saisissez les factures fournisseurs, puis creez les niveaux de prix.</translation>
    </message>
    <message>
        <source>Create a sale from POS and review the sales flow.</source>
        <translation>Faites une vente depuis le POS et revoyez le flux des ventes.</translation>
    </message>
    <message>
        <source>Create a branch stock order, then approve and fulfill it.</source>
        <translation>Creez une commande de stock de succursale, puis approuvez et livrez-la.</translation>
    </message>
    <message>
        <source>Record expenses and see where expense reports are reviewed.</source>
        <translation>Enregistrez les depenses et voyez ou les rapports de depenses sont consultes.</translation>
    </message>
    <message>
        <source>Review analytics, expense reports, and dashboard performance.</source>
        <translation>Consultez les analyses, les rapports de depenses et la performance du tableau de bord.</translation>
    </message>
    <message>
        <source>Create branches, users, departments, and assign permissions.</source>
        <translation>Creez des succursales, des utilisateurs, des departements et attribuez les permissions.</translation>
    </message>
    <message>
        <source>Add users, assign their branch and department.</source>
        <translation>Ajoutez des utilisateurs et attribuez leur succursale et leur departement.</translation>
    </message>
    <message>
        <source>Welcome to Vorlitrex</source>
        <translation>Bienvenue dans Vorlitrex</translation>
    </message>
    <message>
        <source>This tour follows the main workflow: set up stock, prices, sales, expenses, reports, and the team controls.</source>
        <translation>Ce tour suit le flux principal : stock, prix, ventes, depenses, rapports et controles de l equipe.</translation>
    </message>
    <message>
        <source>Start tour</source>
        <translation>Commencer</translation>
    </message>
    <message>
        <source>1. Open Inventory</source>
        <translation>1. Ouvrir l inventaire</translation>
    </message>
    <message>
        <source>Inventory is where products, stock levels, stock invoices, and stock movements are managed.</source>
        <translation>L inventaire gere les produits, les niveaux de stock, les factures de stock et les mouvements de stock.</translation>
    </message>
    <message>
        <source>Enter supplier invoice</source>
        <translation>Saisir une facture fournisseur</translation>
    </message>
    <message>
        <source>2. Enter Supplier Invoice</source>
        <translation>2. Saisir une facture fournisseur</translation>
    </message>
    <message>
        <source>Use Add Stock to enter supplier invoices. This creates stock records and updates product quantities.</source>
        <translation>Utilisez Ajouter du stock pour saisir les factures fournisseurs. Cela cree les entrees de stock et met a jour les quantites.</translation>
    </message>
    <message>
        <source>Go to Prices</source>
        <translation>Aller aux prix</translation>
    </message>
    <message>
        <source>3. Open Prices</source>
        <translation>3. Ouvrir les prix</translation>
    </message>
    <message>
        <source>Prices controls your product price list and the tiered pricing used during sales.</source>
        <translation>Les prix gerent votre liste de prix et les niveaux de prix utilises pendant les ventes.</translation>
    </message>
    <message>
        <source>Open Price Tiers</source>
        <translation>Ouvrir les niveaux de prix</translation>
    </message>
    <message>
        <source>4. Create Price Tiers</source>
        <translation>4. Creer des niveaux de prix</translation>
    </message>
    <message>
        <source>Create tiers for wholesale, retail, bulk, branch, or customer pricing. POS will use these tiers automatically where they apply.</source>
        <translation>Creez des niveaux pour le gros, le detail, le volume, la succursale ou le client. Le POS les applique automatiquement.</translation>
    </message>
    <message>
        <source>Go to POS</source>
        <translation>Aller au POS</translation>
    </message>
    <message>
        <source>5. Make a Sale</source>
        <translation>5. Faire une vente</translation>
    </message>
    <message>
        <source>Use POS to search products, add quantities, apply pricing, choose payment, and complete the sale.</source>
        <translation>Utilisez le POS pour chercher des produits, ajouter des quantites, appliquer les prix, choisir le paiement et terminer la vente.</translation>
    </message>
    <message>
        <source>Track Expenses</source>
        <translation>Suivre les depenses</translation>
    </message>
    <message>
        <source>6. Record Expenses</source>
        <translation>6. Enregistrer les depenses</translation>
    </message>
    <message>
        <source>Expenses keeps operating costs, purchases, and outgoing payments organized for reporting.</source>
        <translation>Les depenses gardent les couts, achats et paiements sortants organises pour les rapports.</translation>
    </message>
    <message>
        <source>Review Reports</source>
        <translation>Voir les rapports</translation>
    </message>
    <message>
        <source>7. Review Reports</source>
        <translation>7. Voir les rapports</translation>
    </message>
    <message>
        <source>Reports show sales, expenses, profit and loss, ledgers, and financial statements for decision-making.</source>
        <translation>Les rapports montrent ventes, depenses, resultats, grands livres et etats financiers pour decider.</translation>
    </message>
    <message>
        <source>View Dashboard</source>
        <translation>Voir le tableau de bord</translation>
    </message>
    <message>
        <source>8. Check Dashboard</source>
        <translation>8. Consulter le tableau de bord</translation>
    </message>
    <message>
        <source>The dashboard gives a quick overview of sales, stock, suppliers, debtors, and business performance.</source>
        <translation>Le tableau de bord donne un apercu rapide des ventes, du stock, des fournisseurs, des debiteurs et de la performance.</translation>
    </message>
    <message>
        <source>Team setup</source>
        <translation>Equipe</translation>
    </message>
    <message>
        <source>9. Business Management</source>
        <translation>9. Gestion de l entreprise</translation>
    </message>
    <message>
        <source>Business Management is where admins create branches, add users, and organize departments.</source>
        <translation>La gestion de l entreprise permet aux admins de creer des succursales, ajouter des utilisateurs et organiser les departements.</translation>
    </message>
    <message>
        <source>10. Create Users</source>
        <translation>10. Creer des utilisateurs</translation>
    </message>
    <message>
        <source>Create staff accounts here, then assign each user to the correct branch or department for their work.</source>
        <translation>Creez ici les comptes du personnel, puis affectez chacun a la bonne succursale ou au bon departement.</translation>
    </message>
    <message>
        <source>Create Departments</source>
        <translation>Creer des departements</translation>
    </message>
    <message>
        <source>11. Create Departments</source>
        <translation>11. Creer des departements</translation>
    </message>
    <message>
        <source>Departments group staff by role or team, making permission assignment cleaner and easier to manage.</source>
        <translation>Les departements regroupent le personnel par role ou equipe, ce qui simplifie l attribution des permissions.</translation>
    </message>
    <message>
        <source>Assign Permissions</source>
        <translation>Attribuer les permissions</translation>
    </message>
    <message>
        <source>12. Assign Permissions</source>
        <translation>12. Attribuer les permissions</translation>
    </message>
    <message>
        <source>Use permissions to control who can view, create, edit, approve, or manage each part of the system.</source>
        <translation>Les permissions controlent qui peut voir, creer, modifier, approuver ou gerer chaque partie du systeme.</translation>
    </message>
    <message>
        <source>Open Inventory</source>
        <translation>Ouvrir l inventaire</translation>
    </message>
    <message>
        <source>Start in Inventory to manage products, stock levels, and stock movement.</source>
        <translation>Commencez dans l inventaire pour gerer les produits, les niveaux et les mouvements de stock.</translation>
    </message>
    <message>
        <source>Enter Supplier Invoice</source>
        <translation>Saisir une facture fournisseur</translation>
    </message>
    <message>
        <source>Use Add Stock to enter the supplier invoice and update stock quantities.</source>
        <translation>Utilisez Ajouter du stock pour saisir la facture fournisseur et mettre a jour les quantites.</translation>
    </message>
    <message>
        <source>Open Prices</source>
        <translation>Ouvrir les prix</translation>
    </message>
    <message>
        <source>Set Product Prices</source>
        <translation>Fixer les prix des produits</translation>
    </message>
    <message>
        <source>Open Prices to manage the selling price list for your products.</source>
        <translation>Ouvrez les prix pour gerer la liste des prix de vente de vos produits.</translation>
    </message>
    <message>
        <source>Create Tiers</source>
        <translation>Creer des niveaux</translation>
    </message>
    <message>
        <source>Create Price Tiers</source>
        <translation>Creer des niveaux de prix</translation>
    </message>
    <message>
        <source>Add tiers for wholesale, retail, branch, or customer-based pricing.</source>
        <translation>Ajoutez des niveaux pour les prix de gros, de detail, de succursale ou par client.</translation>
    </message>
    <message>
        <source>Open Sales</source>
        <translation>Ouvrir les ventes</translation>
    </message>
    <message>
        <source>Sales brings together POS, invoices, quotations, receipts, and debtors.</source>
        <translation>Les ventes regroupent le POS, les factures, les devis, les recus et les debiteurs.</translation>
    </message>
    <message>
        <source>Open POS</source>
        <translation>Ouvrir le POS</translation>
    </message>
    <message>
        <source>Make a POS Sale</source>
        <translation>Faire une vente au POS</translation>
    </message>
    <message>
        <source>Search products, add quantities, choose the payment method, and complete the sale.</source>
        <translation>Cherchez des produits, ajoutez des quantites, choisissez le paiement et terminez la vente.</translation>
    </message>
    <message>
        <source>Review Sales</source>
        <translation>Voir les ventes</translation>
    </message>
    <message>
        <source>Review Sales Reports</source>
        <translation>Voir les rapports de ventes</translation>
    </message>
    <message>
        <source>Use sales reports to review totals, trends, and product movement after selling.</source>
        <translation>Utilisez les rapports de ventes pour revoir les totaux, les tendances et la rotation des produits.</translation>
    </message>
    <message>
        <source>Open Inventory for Orders</source>
        <translation>Ouvrir l inventaire pour les commandes</translation>
    </message>
    <message>
        <source>Orders live inside Inventory. Branch users use them to request stock from the main branch.</source>
        <translation>Les commandes se trouvent dans l inventaire. Les succursales les utilisent pour demander du stock au siege.</translation>
    </message>
    <message>
        <source>Open Orders</source>
        <translation>Ouvrir les commandes</translation>
    </message>
    <message>
        <source>Create a New Order</source>
        <translation>Creer une commande</translation>
    </message>
    <message>
        <source>A branch user taps New Order, adds products and quantities, then submits the request to Main Branch.</source>
        <translation>Un utilisateur de succursale appuie sur Nouvelle commande, ajoute produits et quantites, puis envoie la demande au siege.</translation>
    </message>
    <message>
        <source>Review Pending Orders</source>
        <translation>Voir les commandes en attente</translation>
    </message>
    <message>
        <source>Approve an Order</source>
        <translation>Approuver une commande</translation>
    </message>
    <message>
        <source>Main Branch opens the pending order, checks the quantities, then taps Approve &amp; Fulfill to move stock to the branch.</source>
        <translation>Le siege ouvre la commande en attente, verifie les quantites, puis appuie sur Approuver et livrer pour envoyer le stock.</translation>
    </message>
    <message>
        <source>Record Expenses</source>
        <translation>Enregistrer les depenses</translation>
    </message>
    <message>
        <source>Add business expenses here so costs are captured alongside sales.</source>
        <translation>Ajoutez ici les depenses pour que les couts soient suivis avec les ventes.</translation>
    </message>
    <message>
        <source>View Expense Reports</source>
        <translation>Voir les rapports de depenses</translation>
    </message>
    <message>
        <source>Review Expense Reports</source>
        <translation>Revoir les rapports de depenses</translation>
    </message>
    <message>
        <source>Expense reports help you compare outgoing costs by date, category, and business activity.</source>
        <translation>Les rapports de depenses comparent les couts par date, categorie et activite.</translation>
    </message>
    <message>
        <source>Open Reports</source>
        <translation>Ouvrir les rapports</translation>
    </message>
    <message>
        <source>Analytics gives access to sales, expenses, profit and loss, ledgers, and financial statements.</source>
        <translation>Les analyses donnent acces aux ventes, depenses, resultats, grands livres et etats financiers.</translation>
    </message>
    <message>
        <source>Open Dashboard</source>
        <translation>Ouvrir le tableau de bord</translation>
    </message>
    <message>
        <source>Check Dashboard</source>
        <translation>Consulter le tableau de bord</translation>
    </message>
    <message>
        <source>Use the dashboard to see the current state of the business at a glance.</source>
        <translation>Le tableau de bord montre d un coup d oeil l etat actuel de l entreprise.</translation>
    </message>
    <message>
        <source>Open Business Management</source>
        <translation>Ouvrir la gestion de l entreprise</translation>
    </message>
    <message>
        <source>Start here to manage the structure of the business: branches, users, and departments.</source>
        <translation>Commencez ici pour gerer la structure de l entreprise : succursales, utilisateurs et departements.</translation>
    </message>
    <message>
        <source>Create Branches</source>
        <translation>Creer des succursales</translation>
    </message>
    <message>
        <source>Create each branch or location, then users can be assigned to the branch where they work.</source>
        <translation>Creez chaque succursale ou site, puis les utilisateurs pourront etre affectes a leur succursale.</translation>
    </message>
    <message>
        <source>Add staff accounts and assign them to the correct branch so their work is separated properly.</source>
        <translation>Ajoutez les comptes du personnel et affectez-les a la bonne succursale pour bien separer leur travail.</translation>
    </message>
    <message>
        <source>Departments organize users by role or responsibility, such as sales, stores, or finance.</source>
        <translation>Les departements organisent les utilisateurs par role ou responsabilite, comme ventes, magasins ou finance.</translation>
    </message>
    <message>
        <source>Choose what users or departments can access, including inventory, sales, finance, reports, and administration.</source>
        <translation>Choisissez ce que les utilisateurs ou departements peuvent ouvrir : inventaire, ventes, finance, rapports et administration.</translation>
    </message>
    <message>
        <source>Start in Business Management so you can confirm the branches and departments users will belong to.</source>
        <translation>Commencez dans la gestion de l entreprise pour confirmer les succursales et departements des utilisateurs.</translation>
    </message>
    <message>
        <source>Open Users</source>
        <translation>Ouvrir les utilisateurs</translation>
    </message>
    <message>
        <source>Create a User</source>
        <translation>Creer un utilisateur</translation>
    </message>
    <message>
        <source>Tap the add user button, enter the staff details, then choose the branch and department before saving.</source>
        <translation>Appuyez sur le bouton d ajout, saisissez les informations, puis choisissez la succursale et le departement avant d enregistrer.</translation>
    </message>
    <message>
        <source>Check Departments</source>
        <translation>Verifier les departements</translation>
    </message>
    <message>
        <source>Create or Review Departments</source>
        <translation>Creer ou revoir les departements</translation>
    </message>
    <message>
        <source>Departments should exist before assigning users to them. Add departments for teams like sales, stores, or finance.</source>
        <translation>Les departements doivent exister avant d y affecter des utilisateurs. Ajoutez-en pour les ventes, les magasins ou la finance.</translation>
    </message>
    <message>
        <source>Assign User Permissions</source>
        <translation>Attribuer les permissions de l utilisateur</translation>
    </message>
    <message>
        <source>After the user is created, open permissions to decide what that user or their department can access.</source>
        <translation>Une fois l utilisateur cree, ouvrez les permissions pour decider ce que lui ou son departement peut ouvrir.</translation>
    </message>
</context>
</TS>
