<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="sw">
<context>
    <name>AppTourText</name>
    <message>
        <source>Tour Guide</source>
        <translation>Mwongozo wa Matumizi</translation>
    </message>
    <message>
        <source>Choose a guide</source>
        <translation>Chagua mwongozo</translation>
    </message>
    <message>
        <source>Replay the full walkthrough, or jump straight into a specific workflow.</source>
        <translation>Rudia mwongozo kamili, au nenda moja kwa moja kwenye kazi maalum.</translation>
    </message>
    <message>
        <source>Skip</source>
        <translation>Ruka</translation>
    </message>
    <message>
        <source>Finish</source>
        <translation>Maliza</translation>
    </message>
    <message>
        <source>Skip tour</source>
        <translation>Ruka ziara</translation>
    </message>
    <message>
        <source>Team Setup</source>
        <translation>Mpangilio wa Timu</translation>
    </message>
    <message>
        <source>Full App Tour</source>
        <translation>Mwongozo Kamili wa App</translation>
    </message>
    <message>
        <source>Stock &amp; Pricing</source>
        <translation>Stoo na Bei</translation>
    </message>
    <message>
        <source>Sales &amp; POS</source>
        <translation>Mauzo na POS</translation>
    </message>
    <message>
        <source>Orders</source>
        <translation>Oda</translation>
    </message>
    <message>
        <source>Expenses</source>
        <translation>Matumizi</translation>
    </message>
    <message>
        <source>Reports &amp; Dashboard</source>
        <translation>Ripoti na Dashibodi</translation>
    </message>
    <message>
        <source>Business Management</source>
        <translation>Usimamizi wa Biashara</translation>
    </message>
    <message>
        <source>Create Users</source>
        <translation>Tengeneza Watumiaji</translation>
    </message>
    <message>
        <source>Follow the complete setup and daily workflow from stock to reports.</source>
        <translation>Fuata mpangilio kamili na kazi za kila siku kuanzia stoo hadi ripoti.</translation>
    </message>
    <message>
        <source>Open inventory, enter supplier invoices, then create price tiers.</source>
        <translation>Fungua stoo, ingiza ankara za wasambazaji, kisha tengeneza viwango vya bei.</translation>
    </message>
    <message>
        <source>Create a sale from POS and review the sales flow.</source>
        <translation>Fanya mauzo kupitia POS na kagua mtiririko wa mauzo.</translation>
    </message>
    <message>
        <source>Create a branch stock order, then approve and fulfill it.</source>
        <translation>Tengeneza oda ya stoo ya tawi, kisha iidhinishe na uitekeleze.</translation>
    </message>
    <message>
        <source>Record expenses and see where expense reports are reviewed.</source>
        <translation>Rekodi matumizi na uone mahali ripoti za matumizi zinapokaguliwa.</translation>
    </message>
    <message>
        <source>Review analytics, expense reports, and dashboard performance.</source>
        <translation>Kagua takwimu, ripoti za matumizi na utendaji wa dashibodi.</translation>
    </message>
    <message>
        <source>Create branches, users, departments, and assign permissions.</source>
        <translation>Tengeneza matawi, watumiaji, idara na ugawe ruhusa.</translation>
    </message>
    <message>
        <source>Add users, assign their branch and department.</source>
        <translation>Ongeza watumiaji, wape tawi na idara yao.</translation>
    </message>
    <message>
        <source>Welcome to Vorlitrex</source>
        <translation>Karibu Vorlitrex</translation>
    </message>
    <message>
        <source>This tour follows the main workflow: set up stock, prices, sales, expenses, reports, and the team controls.</source>
        <translation>Mwongozo huu unafuata kazi kuu: stoo, bei, mauzo, matumizi, ripoti na udhibiti wa timu.</translation>
    </message>
    <message>
        <source>Start tour</source>
        <translation>Anza mwongozo</translation>
    </message>
    <message>
        <source>1. Open Inventory</source>
        <translation>1. Fungua Stoo</translation>
    </message>
    <message>
        <source>Inventory is where products, stock levels, stock invoices, and stock movements are managed.</source>
        <translation>Stoo ndipo bidhaa, viwango vya stoo, ankara za stoo na mienendo ya stoo husimamiwa.</translation>
    </message>
    <message>
        <source>Enter supplier invoice</source>
        <translation>Ingiza ankara ya msambazaji</translation>
    </message>
    <message>
        <source>2. Enter Supplier Invoice</source>
        <translation>2. Ingiza Ankara ya Msambazaji</translation>
    </message>
    <message>
        <source>Use Add Stock to enter supplier invoices. This creates stock records and updates product quantities.</source>
        <translation>Tumia Ongeza Stoo kuingiza ankara za wasambazaji. Hii huunda kumbukumbu za stoo na kusasisha idadi ya bidhaa.</translation>
    </message>
    <message>
        <source>Go to Prices</source>
        <translation>Nenda kwa Bei</translation>
    </message>
    <message>
        <source>3. Open Prices</source>
        <translation>3. Fungua Bei</translation>
    </message>
    <message>
        <source>Prices controls your product price list and the tiered pricing used during sales.</source>
        <translation>Bei husimamia orodha ya bei za bidhaa na viwango vya bei vinavyotumika wakati wa mauzo.</translation>
    </message>
    <message>
        <source>Open Price Tiers</source>
        <translation>Fungua Viwango vya Bei</translation>
    </message>
    <message>
        <source>4. Create Price Tiers</source>
        <translation>4. Tengeneza Viwango vya Bei</translation>
    </message>
    <message>
        <source>Create tiers for wholesale, retail, bulk, branch, or customer pricing. POS will use these tiers automatically where they apply.</source>
        <translation>Tengeneza viwango vya jumla, rejareja, wingi, tawi au mteja. POS itavitumia yenyewe pale vinapohusika.</translation>
    </message>
    <message>
        <source>Go to POS</source>
        <translation>Nenda kwa POS</translation>
    </message>
    <message>
        <source>5. Make a Sale</source>
        <translation>5. Fanya Mauzo</translation>
    </message>
    <message>
        <source>Use POS to search products, add quantities, apply pricing, choose payment, and complete the sale.</source>
        <translation>Tumia POS kutafuta bidhaa, kuongeza idadi, kuweka bei, kuchagua malipo na kukamilisha mauzo.</translation>
    </message>
    <message>
        <source>Track Expenses</source>
        <translation>Fuatilia Matumizi</translation>
    </message>
    <message>
        <source>6. Record Expenses</source>
        <translation>6. Rekodi Matumizi</translation>
    </message>
    <message>
        <source>Expenses keeps operating costs, purchases, and outgoing payments organized for reporting.</source>
        <translation>Matumizi huweka gharama za uendeshaji, manunuzi na malipo yanayotoka kwa mpangilio kwa ajili ya ripoti.</translation>
    </message>
    <message>
        <source>Review Reports</source>
        <translation>Kagua Ripoti</translation>
    </message>
    <message>
        <source>7. Review Reports</source>
        <translation>7. Kagua Ripoti</translation>
    </message>
    <message>
        <source>Reports show sales, expenses, profit and loss, ledgers, and financial statements for decision-making.</source>
        <translation>Ripoti zinaonyesha mauzo, matumizi, faida na hasara, leja na taarifa za fedha kwa maamuzi.</translation>
    </message>
    <message>
        <source>View Dashboard</source>
        <translation>Tazama Dashibodi</translation>
    </message>
    <message>
        <source>8. Check Dashboard</source>
        <translation>8. Angalia Dashibodi</translation>
    </message>
    <message>
        <source>The dashboard gives a quick overview of sales, stock, suppliers, debtors, and business performance.</source>
        <translation>Dashibodi inatoa muhtasari wa haraka wa mauzo, stoo, wasambazaji, wadaiwa na utendaji wa biashara.</translation>
    </message>
    <message>
        <source>Team setup</source>
        <translation>Mpangilio wa timu</translation>
    </message>
    <message>
        <source>9. Business Management</source>
        <translation>9. Usimamizi wa Biashara</translation>
    </message>
    <message>
        <source>Business Management is where admins create branches, add users, and organize departments.</source>
        <translation>Usimamizi wa Biashara ndipo wasimamizi huunda matawi, kuongeza watumiaji na kupanga idara.</translation>
    </message>
    <message>
        <source>10. Create Users</source>
        <translation>10. Tengeneza Watumiaji</translation>
    </message>
    <message>
        <source>Create staff accounts here, then assign each user to the correct branch or department for their work.</source>
        <translation>Tengeneza akaunti za wafanyakazi hapa, kisha mpangie kila mtumiaji tawi au idara sahihi ya kazi yake.</translation>
    </message>
    <message>
        <source>Create Departments</source>
        <translation>Tengeneza Idara</translation>
    </message>
    <message>
        <source>11. Create Departments</source>
        <translation>11. Tengeneza Idara</translation>
    </message>
    <message>
        <source>Departments group staff by role or team, making permission assignment cleaner and easier to manage.</source>
        <translation>Idara hupanga wafanyakazi kwa jukumu au timu, na kurahisisha ugawaji wa ruhusa.</translation>
    </message>
    <message>
        <source>Assign Permissions</source>
        <translation>Gawa Ruhusa</translation>
    </message>
    <message>
        <source>12. Assign Permissions</source>
        <translation>12. Gawa Ruhusa</translation>
    </message>
    <message>
        <source>Use permissions to control who can view, create, edit, approve, or manage each part of the system.</source>
        <translation>Tumia ruhusa kudhibiti nani anaweza kuona, kuunda, kuhariri, kuidhinisha au kusimamia kila sehemu ya mfumo.</translation>
    </message>
    <message>
        <source>Open Inventory</source>
        <translation>Fungua Stoo</translation>
    </message>
    <message>
        <source>Start in Inventory to manage products, stock levels, and stock movement.</source>
        <translation>Anza kwenye Stoo kusimamia bidhaa, viwango vya stoo na mienendo ya stoo.</translation>
    </message>
    <message>
        <source>Enter Supplier Invoice</source>
        <translation>Ingiza Ankara ya Msambazaji</translation>
    </message>
    <message>
        <source>Use Add Stock to enter the supplier invoice and update stock quantities.</source>
        <translation>Tumia Ongeza Stoo kuingiza ankara ya msambazaji na kusasisha idadi ya stoo.</translation>
    </message>
    <message>
        <source>Open Prices</source>
        <translation>Fungua Bei</translation>
    </message>
    <message>
        <source>Set Product Prices</source>
        <translation>Weka Bei za Bidhaa</translation>
    </message>
    <message>
        <source>Open Prices to manage the selling price list for your products.</source>
        <translation>Fungua Bei kusimamia orodha ya bei za kuuza za bidhaa zako.</translation>
    </message>
    <message>
        <source>Create Tiers</source>
        <translation>Tengeneza Viwango</translation>
    </message>
    <message>
        <source>Create Price Tiers</source>
        <translation>Tengeneza Viwango vya Bei</translation>
    </message>
    <message>
        <source>Add tiers for wholesale, retail, branch, or customer-based pricing.</source>
        <translation>Ongeza viwango vya bei za jumla, rejareja, tawi au kwa mteja.</translation>
    </message>
    <message>
        <source>Open Sales</source>
        <translation>Fungua Mauzo</translation>
    </message>
    <message>
        <source>Sales brings together POS, invoices, quotations, receipts, and debtors.</source>
        <translation>Mauzo yanaunganisha POS, ankara, nukuu za bei, risiti na wadaiwa.</translation>
    </message>
    <message>
        <source>Open POS</source>
        <translation>Fungua POS</translation>
    </message>
    <message>
        <source>Make a POS Sale</source>
        <translation>Fanya Mauzo ya POS</translation>
    </message>
    <message>
        <source>Search products, add quantities, choose the payment method, and complete the sale.</source>
        <translation>Tafuta bidhaa, ongeza idadi, chagua njia ya malipo na ukamilishe mauzo.</translation>
    </message>
    <message>
        <source>Review Sales</source>
        <translation>Kagua Mauzo</translation>
    </message>
    <message>
        <source>Review Sales Reports</source>
        <translation>Kagua Ripoti za Mauzo</translation>
    </message>
    <message>
        <source>Use sales reports to review totals, trends, and product movement after selling.</source>
        <translation>Tumia ripoti za mauzo kukagua jumla, mwenendo na mzunguko wa bidhaa baada ya kuuza.</translation>
    </message>
    <message>
        <source>Open Inventory for Orders</source>
        <translation>Fungua Stoo kwa Oda</translation>
    </message>
    <message>
        <source>Orders live inside Inventory. Branch users use them to request stock from the main branch.</source>
        <translation>Oda ziko ndani ya Stoo. Watumiaji wa tawi huzitumia kuomba stoo kutoka tawi kuu.</translation>
    </message>
    <message>
        <source>Open Orders</source>
        <translation>Fungua Oda</translation>
    </message>
    <message>
        <source>Create a New Order</source>
        <translation>Tengeneza Oda Mpya</translation>
    </message>
    <message>
        <source>A branch user taps New Order, adds products and quantities, then submits the request to Main Branch.</source>
        <translation>Mtumiaji wa tawi anagusa Oda Mpya, anaongeza bidhaa na idadi, kisha anatuma ombi kwa Tawi Kuu.</translation>
    </message>
    <message>
        <source>Review Pending Orders</source>
        <translation>Kagua Oda Zinazosubiri</translation>
    </message>
    <message>
        <source>Approve an Order</source>
        <translation>Idhinisha Oda</translation>
    </message>
    <message>
        <source>Main Branch opens the pending order, checks the quantities, then taps Approve &amp; Fulfill to move stock to the branch.</source>
        <translation>Tawi Kuu linafungua oda inayosubiri, linakagua idadi, kisha linagusa Idhinisha na Tekeleza kuhamisha stoo kwa tawi.</translation>
    </message>
    <message>
        <source>Record Expenses</source>
        <translation>Rekodi Matumizi</translation>
    </message>
    <message>
        <source>Add business expenses here so costs are captured alongside sales.</source>
        <translation>Ongeza matumizi ya biashara hapa ili gharama zirekodiwe pamoja na mauzo.</translation>
    </message>
    <message>
        <source>View Expense Reports</source>
        <translation>Tazama Ripoti za Matumizi</translation>
    </message>
    <message>
        <source>Review Expense Reports</source>
        <translation>Kagua Ripoti za Matumizi</translation>
    </message>
    <message>
        <source>Expense reports help you compare outgoing costs by date, category, and business activity.</source>
        <translation>Ripoti za matumizi hukusaidia kulinganisha gharama kwa tarehe, aina na shughuli za biashara.</translation>
    </message>
    <message>
        <source>Open Reports</source>
        <translation>Fungua Ripoti</translation>
    </message>
    <message>
        <source>Analytics gives access to sales, expenses, profit and loss, ledgers, and financial statements.</source>
        <translation>Takwimu zinatoa mauzo, matumizi, faida na hasara, leja na taarifa za fedha.</translation>
    </message>
    <message>
        <source>Open Dashboard</source>
        <translation>Fungua Dashibodi</translation>
    </message>
    <message>
        <source>Check Dashboard</source>
        <translation>Angalia Dashibodi</translation>
    </message>
    <message>
        <source>Use the dashboard to see the current state of the business at a glance.</source>
        <translation>Tumia dashibodi kuona hali ya sasa ya biashara kwa haraka.</translation>
    </message>
    <message>
        <source>Open Business Management</source>
        <translation>Fungua Usimamizi wa Biashara</translation>
    </message>
    <message>
        <source>Start here to manage the structure of the business: branches, users, and departments.</source>
        <translation>Anza hapa kusimamia muundo wa biashara: matawi, watumiaji na idara.</translation>
    </message>
    <message>
        <source>Create Branches</source>
        <translation>Tengeneza Matawi</translation>
    </message>
    <message>
        <source>Create each branch or location, then users can be assigned to the branch where they work.</source>
        <translation>Tengeneza kila tawi au eneo, kisha watumiaji wanaweza kupangiwa tawi wanalofanyia kazi.</translation>
    </message>
    <message>
        <source>Add staff accounts and assign them to the correct branch so their work is separated properly.</source>
        <translation>Ongeza akaunti za wafanyakazi na uwapangie tawi sahihi ili kazi zao zitenganishwe vizuri.</translation>
    </message>
    <message>
        <source>Departments organize users by role or responsibility, such as sales, stores, or finance.</source>
        <translation>Idara hupanga watumiaji kwa jukumu au wajibu, kama mauzo, stoo au fedha.</translation>
    </message>
    <message>
        <source>Choose what users or departments can access, including inventory, sales, finance, reports, and administration.</source>
        <translation>Chagua kile watumiaji au idara wanaweza kufikia, ikiwemo stoo, mauzo, fedha, ripoti na utawala.</translation>
    </message>
    <message>
        <source>Start in Business Management so you can confirm the branches and departments users will belong to.</source>
        <translation>Anza kwenye Usimamizi wa Biashara ili uthibitishe matawi na idara ambazo watumiaji watakuwemo.</translation>
    </message>
    <message>
        <source>Open Users</source>
        <translation>Fungua Watumiaji</translation>
    </message>
    <message>
        <source>Create a User</source>
        <translation>Tengeneza Mtumiaji</translation>
    </message>
    <message>
        <source>Tap the add user button, enter the staff details, then choose the branch and department before saving.</source>
        <translation>Gusa kitufe cha kuongeza mtumiaji, ingiza taarifa za mfanyakazi, kisha chagua tawi na idara kabla ya kuhifadhi.</translation>
    </message>
    <message>
        <source>Check Departments</source>
        <translation>Angalia Idara</translation>
    </message>
    <message>
        <source>Create or Review Departments</source>
        <translation>Tengeneza au Kagua Idara</translation>
    </message>
    <message>
        <source>Departments should exist before assigning users to them. Add departments for teams like sales, stores, or finance.</source>
        <translation>Idara zinapaswa kuwepo kabla ya kuwapangia watumiaji. Ongeza idara za timu kama mauzo, stoo au fedha.</translation>
    </message>
    <message>
        <source>Assign User Permissions</source>
        <translation>Gawa Ruhusa za Mtumiaji</translation>
    </message>
    <message>
        <source>After the user is created, open permissions to decide what that user or their department can access.</source>
        <translation>Baada ya kutengeneza mtumiaji, fungua ruhusa kuamua kile mtumiaji huyo au idara yake wanaweza kufikia.</translation>
    </message>
</context>
</TS>
