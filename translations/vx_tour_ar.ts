<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ar">
<context>
    <name>AppTourText</name>
    <message>
        <source>Tour Guide</source>
        <translation>دليل الاستخدام</translation>
    </message>
    <message>
        <source>Choose a guide</source>
        <translation>اختر دليلا</translation>
    </message>
    <message>
        <source>Replay the full walkthrough, or jump straight into a specific workflow.</source>
        <translation>أعد الجولة الكاملة، أو انتقل مباشرة إلى سير عمل محدد.</translation>
    </message>
    <message>
        <source>Skip</source>
        <translation>تخطي</translation>
    </message>
    <message>
        <source>Finish</source>
        <translation>إنهاء</translation>
    </message>
    <message>
        <source>Skip tour</source>
        <translation>تخطي الجولة</translation>
    </message>
    <message>
        <source>Team Setup</source>
        <translation>إعداد الفريق</translation>
    </message>
    <message>
        <source>Full App Tour</source>
        <translation>الجولة الكاملة</translation>
    </message>
    <message>
        <source>Stock &amp; Pricing</source>
        <translation>المخزون والأسعار</translation>
    </message>
    <message>
        <source>Sales &amp; POS</source>
        <translation>المبيعات ونقطة البيع</translation>
    </message>
    <message>
        <source>Orders</source>
        <translation>الطلبات</translation>
    </message>
    <message>
        <source>Expenses</source>
        <translation>المصروفات</translation>
    </message>
    <message>
        <source>Reports &amp; Dashboard</source>
        <translation>التقارير ولوحة التحكم</translation>
    </message>
    <message>
        <source>Business Management</source>
        <translation>إدارة العمل</translation>
    </message>
    <message>
        <source>Create Users</source>
        <translation>إنشاء مستخدمين</translation>
    </message>
    <message>
        <source>Follow the complete setup and daily workflow from stock to reports.</source>
        <translation>اتبع الإعداد الكامل وسير العمل اليومي من المخزون إلى التقارير.</translation>
    </message>
    <message>
        <source>Open inventory, enter supplier invoices, then create price tiers.</source>
        <translation>افتح المخزون، وأدخل فواتير الموردين، ثم أنشئ مستويات الأسعار.</translation>
    </message>
    <message>
        <source>Create a sale from POS and review the sales flow.</source>
        <translation>أنشئ عملية بيع من نقطة البيع وراجع مسار المبيعات.</translation>
    </message>
    <message>
        <source>Create a branch stock order, then approve and fulfill it.</source>
        <translation>أنشئ طلب مخزون للفرع، ثم وافق عليه ونفذه.</translation>
    </message>
    <message>
        <source>Record expenses and see where expense reports are reviewed.</source>
        <translation>سجل المصروفات واعرف أين تتم مراجعة تقارير المصروفات.</translation>
    </message>
    <message>
        <source>Review analytics, expense reports, and dashboard performance.</source>
        <translation>راجع التحليلات وتقارير المصروفات وأداء لوحة التحكم.</translation>
    </message>
    <message>
        <source>Create branches, users, departments, and assign permissions.</source>
        <translation>أنشئ الفروع والمستخدمين والأقسام وامنح الصلاحيات.</translation>
    </message>
    <message>
        <source>Add users, assign their branch and department.</source>
        <translation>أضف المستخدمين وحدد فرعهم وقسمهم.</translation>
    </message>
    <message>
        <source>Welcome to Vorlitrex</source>
        <translation>مرحبا بك في Vorlitrex</translation>
    </message>
    <message>
        <source>This tour follows the main workflow: set up stock, prices, sales, expenses, reports, and the team controls.</source>
        <translation>تتبع هذه الجولة سير العمل الرئيسي: المخزون والأسعار والمبيعات والمصروفات والتقارير وضوابط الفريق.</translation>
    </message>
    <message>
        <source>Start tour</source>
        <translation>ابدأ الجولة</translation>
    </message>
    <message>
        <source>1. Open Inventory</source>
        <translation>1. افتح المخزون</translation>
    </message>
    <message>
        <source>Inventory is where products, stock levels, stock invoices, and stock movements are managed.</source>
        <translation>المخزون هو مكان إدارة المنتجات ومستويات المخزون وفواتير المخزون وحركاته.</translation>
    </message>
    <message>
        <source>Enter supplier invoice</source>
        <translation>أدخل فاتورة المورد</translation>
    </message>
    <message>
        <source>2. Enter Supplier Invoice</source>
        <translation>2. أدخل فاتورة المورد</translation>
    </message>
    <message>
        <source>Use Add Stock to enter supplier invoices. This creates stock records and updates product quantities.</source>
        <translation>استخدم إضافة مخزون لإدخال فواتير الموردين. ينشئ ذلك سجلات المخزون ويحدث كميات المنتجات.</translation>
    </message>
    <message>
        <source>Go to Prices</source>
        <translation>انتقل إلى الأسعار</translation>
    </message>
    <message>
        <source>3. Open Prices</source>
        <translation>3. افتح الأسعار</translation>
    </message>
    <message>
        <source>Prices controls your product price list and the tiered pricing used during sales.</source>
        <translation>تتحكم الأسعار في قائمة أسعار منتجاتك ومستويات التسعير المستخدمة أثناء البيع.</translation>
    </message>
    <message>
        <source>Open Price Tiers</source>
        <translation>افتح مستويات الأسعار</translation>
    </message>
    <message>
        <source>4. Create Price Tiers</source>
        <translation>4. أنشئ مستويات الأسعار</translation>
    </message>
    <message>
        <source>Create tiers for wholesale, retail, bulk, branch, or customer pricing. POS will use these tiers automatically where they apply.</source>
        <translation>أنشئ مستويات للجملة والتجزئة والكميات والفروع أو العملاء. ستستخدمها نقطة البيع تلقائيا عند انطباقها.</translation>
    </message>
    <message>
        <source>Go to POS</source>
        <translation>انتقل إلى نقطة البيع</translation>
    </message>
    <message>
        <source>5. Make a Sale</source>
        <translation>5. أجر عملية بيع</translation>
    </message>
    <message>
        <source>Use POS to search products, add quantities, apply pricing, choose payment, and complete the sale.</source>
        <translation>استخدم نقطة البيع للبحث عن المنتجات وإضافة الكميات وتطبيق الأسعار واختيار الدفع وإتمام البيع.</translation>
    </message>
    <message>
        <source>Track Expenses</source>
        <translation>تتبع المصروفات</translation>
    </message>
    <message>
        <source>6. Record Expenses</source>
        <translation>6. سجل المصروفات</translation>
    </message>
    <message>
        <source>Expenses keeps operating costs, purchases, and outgoing payments organized for reporting.</source>
        <translation>تحافظ المصروفات على تنظيم تكاليف التشغيل والمشتريات والمدفوعات الصادرة لإعداد التقارير.</translation>
    </message>
    <message>
        <source>Review Reports</source>
        <translation>راجع التقارير</translation>
    </message>
    <message>
        <source>7. Review Reports</source>
        <translation>7. راجع التقارير</translation>
    </message>
    <message>
        <source>Reports show sales, expenses, profit and loss, ledgers, and financial statements for decision-making.</source>
        <translation>تعرض التقارير المبيعات والمصروفات والأرباح والخسائر والدفاتر والقوائم المالية لاتخاذ القرار.</translation>
    </message>
    <message>
        <source>View Dashboard</source>
        <translation>اعرض لوحة التحكم</translation>
    </message>
    <message>
        <source>8. Check Dashboard</source>
        <translation>8. تحقق من لوحة التحكم</translation>
    </message>
    <message>
        <source>The dashboard gives a quick overview of sales, stock, suppliers, debtors, and business performance.</source>
        <translation>تعطي لوحة التحكم نظرة سريعة على المبيعات والمخزون والموردين والمدينين وأداء العمل.</translation>
    </message>
    <message>
        <source>Team setup</source>
        <translation>إعداد الفريق</translation>
    </message>
    <message>
        <source>9. Business Management</source>
        <translation>9. إدارة العمل</translation>
    </message>
    <message>
        <source>Business Management is where admins create branches, add users, and organize departments.</source>
        <translation>إدارة العمل هي المكان الذي ينشئ فيه المسؤولون الفروع ويضيفون المستخدمين وينظمون الأقسام.</translation>
    </message>
    <message>
        <source>10. Create Users</source>
        <translation>10. أنشئ المستخدمين</translation>
    </message>
    <message>
        <source>Create staff accounts here, then assign each user to the correct branch or department for their work.</source>
        <translation>أنشئ حسابات الموظفين هنا، ثم عين كل مستخدم في الفرع أو القسم الصحيح لعمله.</translation>
    </message>
    <message>
        <source>Create Departments</source>
        <translation>أنشئ الأقسام</translation>
    </message>
    <message>
        <source>11. Create Departments</source>
        <translation>11. أنشئ الأقسام</translation>
    </message>
    <message>
        <source>Departments group staff by role or team, making permission assignment cleaner and easier to manage.</source>
        <translation>تجمع الأقسام الموظفين حسب الدور أو الفريق، مما يجعل منح الصلاحيات أوضح وأسهل.</translation>
    </message>
    <message>
        <source>Assign Permissions</source>
        <translation>امنح الصلاحيات</translation>
    </message>
    <message>
        <source>12. Assign Permissions</source>
        <translation>12. امنح الصلاحيات</translation>
    </message>
    <message>
        <source>Use permissions to control who can view, create, edit, approve, or manage each part of the system.</source>
        <translation>استخدم الصلاحيات للتحكم في من يمكنه العرض أو الإنشاء أو التعديل أو الموافقة أو الإدارة في كل جزء من النظام.</translation>
    </message>
    <message>
        <source>Open Inventory</source>
        <translation>افتح المخزون</translation>
    </message>
    <message>
        <source>Start in Inventory to manage products, stock levels, and stock movement.</source>
        <translation>ابدأ من المخزون لإدارة المنتجات ومستويات المخزون وحركته.</translation>
    </message>
    <message>
        <source>Enter Supplier Invoice</source>
        <translation>أدخل فاتورة المورد</translation>
    </message>
    <message>
        <source>Use Add Stock to enter the supplier invoice and update stock quantities.</source>
        <translation>استخدم إضافة مخزون لإدخال فاتورة المورد وتحديث كميات المخزون.</translation>
    </message>
    <message>
        <source>Open Prices</source>
        <translation>افتح الأسعار</translation>
    </message>
    <message>
        <source>Set Product Prices</source>
        <translation>حدد أسعار المنتجات</translation>
    </message>
    <message>
        <source>Open Prices to manage the selling price list for your products.</source>
        <translation>افتح الأسعار لإدارة قائمة أسعار بيع منتجاتك.</translation>
    </message>
    <message>
        <source>Create Tiers</source>
        <translation>أنشئ المستويات</translation>
    </message>
    <message>
        <source>Create Price Tiers</source>
        <translation>أنشئ مستويات الأسعار</translation>
    </message>
    <message>
        <source>Add tiers for wholesale, retail, branch, or customer-based pricing.</source>
        <translation>أضف مستويات لأسعار الجملة والتجزئة والفروع أو حسب العميل.</translation>
    </message>
    <message>
        <source>Open Sales</source>
        <translation>افتح المبيعات</translation>
    </message>
    <message>
        <source>Sales brings together POS, invoices, quotations, receipts, and debtors.</source>
        <translation>تجمع المبيعات نقطة البيع والفواتير وعروض الأسعار والإيصالات والمدينين.</translation>
    </message>
    <message>
        <source>Open POS</source>
        <translation>افتح نقطة البيع</translation>
    </message>
    <message>
        <source>Make a POS Sale</source>
        <translation>أجر بيعا من نقطة البيع</translation>
    </message>
    <message>
        <source>Search products, add quantities, choose the payment method, and complete the sale.</source>
        <translation>ابحث عن المنتجات وأضف الكميات واختر طريقة الدفع وأتم البيع.</translation>
    </message>
    <message>
        <source>Review Sales</source>
        <translation>راجع المبيعات</translation>
    </message>
    <message>
        <source>Review Sales Reports</source>
        <translation>راجع تقارير المبيعات</translation>
    </message>
    <message>
        <source>Use sales reports to review totals, trends, and product movement after selling.</source>
        <translation>استخدم تقارير المبيعات لمراجعة الإجماليات والاتجاهات وحركة المنتجات بعد البيع.</translation>
    </message>
    <message>
        <source>Open Inventory for Orders</source>
        <translation>افتح المخزون للطلبات</translation>
    </message>
    <message>
        <source>Orders live inside Inventory. Branch users use them to request stock from the main branch.</source>
        <translation>توجد الطلبات داخل المخزون. يستخدمها مستخدمو الفروع لطلب المخزون من الفرع الرئيسي.</translation>
    </message>
    <message>
        <source>Open Orders</source>
        <translation>افتح الطلبات</translation>
    </message>
    <message>
        <source>Create a New Order</source>
        <translation>أنشئ طلبا جديدا</translation>
    </message>
    <message>
        <source>A branch user taps New Order, adds products and quantities, then submits the request to Main Branch.</source>
        <translation>يضغط مستخدم الفرع على طلب جديد ويضيف المنتجات والكميات ثم يرسل الطلب إلى الفرع الرئيسي.</translation>
    </message>
    <message>
        <source>Review Pending Orders</source>
        <translation>راجع الطلبات المعلقة</translation>
    </message>
    <message>
        <source>Approve an Order</source>
        <translation>وافق على طلب</translation>
    </message>
    <message>
        <source>Main Branch opens the pending order, checks the quantities, then taps Approve &amp; Fulfill to move stock to the branch.</source>
        <translation>يفتح الفرع الرئيسي الطلب المعلق ويتحقق من الكميات ثم يضغط موافقة وتنفيذ لنقل المخزون إلى الفرع.</translation>
    </message>
    <message>
        <source>Record Expenses</source>
        <translation>سجل المصروفات</translation>
    </message>
    <message>
        <source>Add business expenses here so costs are captured alongside sales.</source>
        <translation>أضف مصروفات العمل هنا لتسجيل التكاليف إلى جانب المبيعات.</translation>
    </message>
    <message>
        <source>View Expense Reports</source>
        <translation>اعرض تقارير المصروفات</translation>
    </message>
    <message>
        <source>Review Expense Reports</source>
        <translation>راجع تقارير المصروفات</translation>
    </message>
    <message>
        <source>Expense reports help you compare outgoing costs by date, category, and business activity.</source>
        <translation>تساعدك تقارير المصروفات على مقارنة التكاليف حسب التاريخ والفئة ونشاط العمل.</translation>
    </message>
    <message>
        <source>Open Reports</source>
        <translation>افتح التقارير</translation>
    </message>
    <message>
        <source>Analytics gives access to sales, expenses, profit and loss, ledgers, and financial statements.</source>
        <translation>تتيح التحليلات الوصول إلى المبيعات والمصروفات والأرباح والخسائر والدفاتر والقوائم المالية.</translation>
    </message>
    <message>
        <source>Open Dashboard</source>
        <translation>افتح لوحة التحكم</translation>
    </message>
    <message>
        <source>Check Dashboard</source>
        <translation>تحقق من لوحة التحكم</translation>
    </message>
    <message>
        <source>Use the dashboard to see the current state of the business at a glance.</source>
        <translation>استخدم لوحة التحكم لرؤية حالة العمل الحالية بنظرة سريعة.</translation>
    </message>
    <message>
        <source>Open Business Management</source>
        <translation>افتح إدارة العمل</translation>
    </message>
    <message>
        <source>Start here to manage the structure of the business: branches, users, and departments.</source>
        <translation>ابدأ هنا لإدارة هيكل العمل: الفروع والمستخدمين والأقسام.</translation>
    </message>
    <message>
        <source>Create Branches</source>
        <translation>أنشئ الفروع</translation>
    </message>
    <message>
        <source>Create each branch or location, then users can be assigned to the branch where they work.</source>
        <translation>أنشئ كل فرع أو موقع، ثم يمكن تعيين المستخدمين في الفرع الذي يعملون فيه.</translation>
    </message>
    <message>
        <source>Add staff accounts and assign them to the correct branch so their work is separated properly.</source>
        <translation>أضف حسابات الموظفين وعينهم في الفرع الصحيح ليكون عملهم منفصلا بشكل سليم.</translation>
    </message>
    <message>
        <source>Departments organize users by role or responsibility, such as sales, stores, or finance.</source>
        <translation>تنظم الأقسام المستخدمين حسب الدور أو المسؤولية، مثل المبيعات أو المخازن أو المالية.</translation>
    </message>
    <message>
        <source>Choose what users or departments can access, including inventory, sales, finance, reports, and administration.</source>
        <translation>اختر ما يمكن للمستخدمين أو الأقسام الوصول إليه، بما في ذلك المخزون والمبيعات والمالية والتقارير والإدارة.</translation>
    </message>
    <message>
        <source>Start in Business Management so you can confirm the branches and departments users will belong to.</source>
        <translation>ابدأ من إدارة العمل لتتأكد من الفروع والأقسام التي سينتمي إليها المستخدمون.</translation>
    </message>
    <message>
        <source>Open Users</source>
        <translation>افتح المستخدمين</translation>
    </message>
    <message>
        <source>Create a User</source>
        <translation>أنشئ مستخدما</translation>
    </message>
    <message>
        <source>Tap the add user button, enter the staff details, then choose the branch and department before saving.</source>
        <translation>اضغط زر إضافة مستخدم وأدخل بيانات الموظف ثم اختر الفرع والقسم قبل الحفظ.</translation>
    </message>
    <message>
        <source>Check Departments</source>
        <translation>تحقق من الأقسام</translation>
    </message>
    <message>
        <source>Create or Review Departments</source>
        <translation>أنشئ الأقسام أو راجعها</translation>
    </message>
    <message>
        <source>Departments should exist before assigning users to them. Add departments for teams like sales, stores, or finance.</source>
        <translation>يجب أن توجد الأقسام قبل تعيين المستخدمين فيها. أضف أقساما لفرق مثل المبيعات أو المخازن أو المالية.</translation>
    </message>
    <message>
        <source>Assign User Permissions</source>
        <translation>امنح صلاحيات المستخدم</translation>
    </message>
    <message>
        <source>After the user is created, open permissions to decide what that user or their department can access.</source>
        <translation>بعد إنشاء المستخدم، افتح الصلاحيات لتحديد ما يمكن لهذا المستخدم أو قسمه الوصول إليه.</translation>
    </message>
</context>
</TS>
