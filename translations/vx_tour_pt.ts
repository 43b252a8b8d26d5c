<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pt">
<context>
    <name>AppTourText</name>
    <message>
        <source>Tour Guide</source>
        <translation>Guia</translation>
    </message>
    <message>
        <source>Choose a guide</source>
        <translation>Escolha um guia</translation>
    </message>
    <message>
        <source>Replay the full walkthrough, or jump straight into a specific workflow.</source>
        <translation>Repita o tour completo ou va direto para um fluxo de trabalho especifico.</translation>
    </message>
    <message>
        <source>Skip</source>
        <translation>Pular</translation>
    </message>
    <message>
        <source>Finish</source>
        <translation>Concluir</translation>
    </message>
    <message>
        <source>Skip tour</source>
        <translation>Pular o tour</translation>
    </message>
    <message>
        <source>Team Setup</source>
        <translation>Configuracao da equipe</translation>
    </message>
    <message>
        <source>Full App Tour</source>
        <translation>Tour completo</translation>
    </message>
    <message>
        <source>Stock &amp; Pricing</source>
        <translation>Estoque e precos</translation>
    </message>
    <message>
        <source>Sales &amp; POS</source>
        <translation>Vendas e POS</translation>
    </message>
    <message>
        <source>Orders</source>
        <translation>Pedidos</translation>
    </message>
    <message>
        <source>Expenses</source>
        <translation>Despesas</translation>
    </message>
    <message>
        <source>Reports &amp; Dashboard</source>
        <translation>Relatorios e painel</translation>
    </message>
    <message>
        <source>Business Management</source>
        <translation>Gestao do negocio</translation>
    </message>
    <message>
        <source>Create Users</source>
        <translation>Criar usuarios</translation>
    </message>
    <message>
        <source>Follow the complete setup and daily workflow from stock to reports.</source>
        <translation>Siga a configuracao completa e o trabalho diario, do estoque aos relatorios.</translation>
    </message>
    <message>
        <source>Open inventory, enter supplier invoices, then create price tiers.</source>
        <translation>Abra o inventario, registre as faturas de fornecedores e crie as faixas de preco.</translation>
    </message>
    <message>
        <source>Create a sale from POS and review the sales flow.</source>
        <translation>Faca uma venda no POS e revise o fluxo de vendas.</translation>
    </message>
    <message>
        <source>Create a branch stock order, then approve and fulfill it.</source>
        <translation>Crie um pedido de estoque da filial, depois aprove e atenda.</translation>
    </message>
    <message>
        <source>Record expenses and see where expense reports are reviewed.</source>
        <translation>Registre despesas e veja onde os relatorios de despesas sao revisados.</translation>
    </message>
    <message>
        <source>Review analytics, expense reports, and dashboard performance.</source>
        <translation>Revise analises, relatorios de despesas e o desempenho do painel.</translation>
    </message>
    <message>
        <source>Create branches, users, departments, and assign permissions.</source>
        <translation>Crie filiais, usuarios, departamentos e atribua permissoes.</translation>
    </message>
    <message>
        <source>Add users, assign their branch and department.</source>
        <translation>Adicione usuarios e atribua sua filial e departamento.</translation>
    </message>
    <message>
        <source>Welcome to Vorlitrex</source>
        <translation>Bem-vindo ao Vorlitrex</translation>
    </message>
    <message>
        <source>This tour follows the main workflow: set up stock, prices, sales, expenses, reports, and the team controls.</source>
        <translation>Este tour segue o fluxo principal: estoque, precos, vendas, despesas, relatorios e controles da equipe.</translation>
    </message>
    <message>
        <source>Start tour</source>
        <translation>Iniciar tour</translation>
    </message>
    <message>
        <source>1. Open Inventory</source>
        <translation>1. Abrir inventario</translation>
    </message>
    <message>
        <source>Inventory is where products, stock levels, stock invoices, and stock movements are managed.</source>
        <translation>O inventario e onde produtos, niveis de estoque, faturas e movimentos de estoque sao geridos.</translation>
    </message>
    <message>
        <source>Enter supplier invoice</source>
        <translation>Registrar fatura do fornecedor</translation>
    </message>
    <message>
        <source>2. Enter Supplier Invoice</source>
        <translation>2. Registrar fatura do fornecedor</translation>
    </message>
    <message>
        <source>Use Add Stock to enter supplier invoices. This creates stock records and updates product quantities.</source>
        <translation>Use Adicionar estoque para registrar faturas de fornecedores. Isso cria registros de estoque e atualiza as quantidades.</translation>
    </message>
    <message>
        <source>Go to Prices</source>
        <translation>Ir para precos</translation>
    </message>
    <message>
        <source>3. Open Prices</source>
        <translation>3. Abrir precos</translation>
    </message>
    <message>
        <source>Prices controls your product price list and the tiered pricing used during sales.</source>
        <translation>Precos controla sua lista de precos e as faixas de preco usadas nas vendas.</translation>
    </message>
    <message>
        <source>Open Price Tiers</source>
        <translation>Abrir faixas de preco</translation>
    </message>
    <message>
        <source>4. Create Price Tiers</source>
        <translation>4. Criar faixas de preco</translation>
    </message>
    <message>
        <source>Create tiers for wholesale, retail, bulk, branch, or customer pricing. POS will use these tiers automatically where they apply.</source>
        <translation>Crie faixas para atacado, varejo, volume, filial ou cliente. O POS usara essas faixas automaticamente quando se aplicarem.</translation>
    </message>
    <message>
        <source>Go to POS</source>
        <translation>Ir para o POS</translation>
    </message>
    <message>
        <source>5. Make a Sale</source>
        <translation>5. Fazer uma venda</translation>
    </message>
    <message>
        <source>Use POS to search products, add quantities, apply pricing, choose payment, and complete the sale.</source>
        <translation>Use o POS para buscar produtos, adicionar quantidades, aplicar precos, escolher o pagamento e concluir a venda.</translation>
    </message>
    <message>
        <source>Track Expenses</source>
        <translation>Acompanhar despesas</translation>
    </message>
    <message>
        <source>6. Record Expenses</source>
        <translation>6. Registrar despesas</translation>
    </message>
    <message>
        <source>Expenses keeps operating costs, purchases, and outgoing payments organized for reporting.</source>
        <translation>Despesas mantem custos operacionais, compras e pagamentos organizados para os relatorios.</translation>
    </message>
    <message>
        <source>Review Reports</source>
        <translation>Revisar relatorios</translation>
    </message>
    <message>
        <source>7. Review Reports</source>
        <translation>7. Revisar relatorios</translation>
    </message>
    <message>
        <source>Reports show sales, expenses, profit and loss, ledgers, and financial statements for decision-making.</source>
        <translation>Os relatorios mostram vendas, despesas, lucros e perdas, razoes e demonstracoes financeiras para decidir.</translation>
    </message>
    <message>
        <source>View Dashboard</source>
        <translation>Ver painel</translation>
    </message>
    <message>
        <source>8. Check Dashboard</source>
        <translation>8. Verificar painel</translation>
    </message>
    <message>
        <source>The dashboard gives a quick overview of sales, stock, suppliers, debtors, and business performance.</source>
        <translation>O painel da uma visao rapida de vendas, estoque, fornecedores, devedores e desempenho do negocio.</translation>
    </message>
    <message>
        <source>Team setup</source>
        <translation>Equipe</translation>
    </message>
    <message>
        <source>9. Business Management</source>
        <translation>9. Gestao do negocio</translation>
    </message>
    <message>
        <source>Business Management is where admins create branches, add users, and organize departments.</source>
        <translation>Na gestao do negocio os administradores criam filiais, adicionam usuarios e organizam departamentos.</translation>
    </message>
    <message>
        <source>10. Create Users</source>
        <translation>10. Criar usuarios</translation>
    </message>
    <message>
        <source>Create staff accounts here, then assign each user to the correct branch or department for their work.</source>
        <translation>Crie aqui as contas da equipe e atribua cada usuario a filial ou departamento correto.</translation>
    </message>
    <message>
        <source>Create Departments</source>
        <translation>Criar departamentos</translation>
    </message>
    <message>
        <source>11. Create Departments</source>
        <translation>11. Criar departamentos</translation>
    </message>
    <message>
        <source>Departments group staff by role or team, making permission assignment cleaner and easier to manage.</source>
        <translation>Departamentos agrupam a equipe por funcao ou time, tornando as permissoes mais simples de gerir.</translation>
    </message>
    <message>
        <source>Assign Permissions</source>
        <translation>Atribuir permissoes</translation>
    </message>
    <message>
        <source>12. Assign Permissions</source>
        <translation>12. Atribuir permissoes</translation>
    </message>
    <message>
        <source>Use permissions to control who can view, create, edit, approve, or manage each part of the system.</source>
        <translation>Use permissoes para controlar quem pode ver, criar, editar, aprovar ou gerir cada parte do sistema.</translation>
    </message>
    <message>
        <source>Open Inventory</source>
        <translation>Abrir inventario</translation>
    </message>
    <message>
        <source>Start in Inventory to manage products, stock levels, and stock movement.</source>
        <translation>Comece no inventario para gerir produtos, niveis e movimentos de estoque.</translation>
    </message>
    <message>
        <source>Enter Supplier Invoice</source>
        <translation>Registrar fatura do fornecedor</translation>
    </message>
    <message>
        <source>Use Add Stock to enter the supplier invoice and update stock quantities.</source>
        <translation>Use Adicionar estoque para registrar a fatura do fornecedor e atualizar as quantidades.</translation>
    </message>
    <message>
        <source>Open Prices</source>
        <translation>Abrir precos</translation>
    </message>
    <message>
        <source>Set Product Prices</source>
        <translation>Definir precos dos produtos</translation>
    </message>
    <message>
        <source>Open Prices to manage the selling price list for your products.</source>
        <translation>Abra precos para gerir a lista de precos de venda dos seus produtos.</translation>
    </message>
    <message>
        <source>Create Tiers</source>
        <translation>Criar faixas</translation>
    </message>
    <message>
        <source>Create Price Tiers</source>
        <translation>Criar faixas de preco</translation>
    </message>
    <message>
        <source>Add tiers for wholesale, retail, branch, or customer-based pricing.</source>
        <translation>Adicione faixas para precos de atacado, varejo, filial ou por cliente.</translation>
    </message>
    <message>
        <source>Open Sales</source>
        <translation>Abrir vendas</translation>
    </message>
    <message>
        <source>Sales brings together POS, invoices, quotations, receipts, and debtors.</source>
        <translation>Vendas reune POS, faturas, orcamentos, recibos e devedores.</translation>
    </message>
    <message>
        <source>Open POS</source>
        <translation>Abrir POS</translation>
    </message>
    <message>
        <source>Make a POS Sale</source>
        <translation>Fazer uma venda no POS</translation>
    </message>
    <message>
        <source>Search products, add quantities, choose the payment method, and complete the sale.</source>
        <translation>Busque produtos, adicione quantidades, escolha o pagamento e conclua a venda.</translation>
    </message>
    <message>
        <source>Review Sales</source>
        <translation>Revisar vendas</translation>
    </message>
    <message>
        <source>Review Sales Reports</source>
        <translation>Revisar relatorios de vendas</translation>
    </message>
    <message>
        <source>Use sales reports to review totals, trends, and product movement after selling.</source>
        <translation>Use os relatorios de vendas para revisar totais, tendencias e o giro dos produtos.</translation>
    </message>
    <message>
        <source>Open Inventory for Orders</source>
        <translation>Abrir inventario para pedidos</translation>
    </message>
    <message>
        <source>Orders live inside Inventory. Branch users use them to request stock from the main branch.</source>
        <translation>Os pedidos ficam no inventario. As filiais os usam para pedir estoque a filial principal.</translation>
    </message>
    <message>
        <source>Open Orders</source>
        <translation>Abrir pedidos</translation>
    </message>
    <message>
        <source>Create a New Order</source>
        <translation>Criar um pedido</translation>
    </message>
    <message>
        <source>A branch user taps New Order, adds products and quantities, then submits the request to Main Branch.</source>
        <translation>Um usuario da filial toca em Novo pedido, adiciona produtos e quantidades e envia a solicitacao a filial principal.</translation>
    </message>
    <message>
        <source>Review Pending Orders</source>
        <translation>Revisar pedidos pendentes</translation>
    </message>
    <message>
        <source>Approve an Order</source>
        <translation>Aprovar um pedido</translation>
    </message>
    <message>
        <source>Main Branch opens the pending order, checks the quantities, then taps Approve &amp; Fulfill to move stock to the branch.</source>
        <translation>A filial principal abre o pedido pendente, confere as quantidades e toca em Aprovar e atender para enviar o estoque.</translation>
    </message>
    <message>
        <source>Record Expenses</source>
        <translation>Registrar despesas</translation>
    </message>
    <message>
        <source>Add business expenses here so costs are captured alongside sales.</source>
        <translation>Adicione aqui as despesas para que os custos sejam registrados junto com as vendas.</translation>
    </message>
    <message>
        <source>View Expense Reports</source>
        <translation>Ver relatorios de despesas</translation>
    </message>
    <message>
        <source>Review Expense Reports</source>
        <translation>Revisar relatorios de despesas</translation>
    </message>
    <message>
        <source>Expense reports help you compare outgoing costs by date, category, and business activity.</source>
        <translation>Os relatorios de despesas ajudam a comparar custos por data, categoria e atividade.</translation>
    </message>
    <message>
        <source>Open Reports</source>
        <translation>Abrir relatorios</translation>
    </message>
    <message>
        <source>Analytics gives access to sales, expenses, profit and loss, ledgers, and financial statements.</source>
        <translation>Analises da acesso a vendas, despesas, lucros e perdas, razoes e demonstracoes financeiras.</translation>
    </message>
    <message>
        <source>Open Dashboard</source>
        <translation>Abrir painel</translation>
    </message>
    <message>
        <source>Check Dashboard</source>
        <translation>Verificar painel</translation>
    </message>
    <message>
        <source>Use the dashboard to see the current state of the business at a glance.</source>
        <translation>Use o painel para ver num relance a situacao atual do negocio.</translation>
    </message>
    <message>
        <source>Open Business Management</source>
        <translation>Abrir gestao do negocio</translation>
    </message>
    <message>
        <source>Start here to manage the structure of the business: branches, users, and departments.</source>
        <translation>Comece aqui para gerir a estrutura do negocio: filiais, usuarios e departamentos.</translation>
    </message>
    <message>
        <source>Create Branches</source>
        <translation>Criar filiais</translation>
    </message>
    <message>
        <source>Create each branch or location, then users can be assigned to the branch where they work.</source>
        <translation>Crie cada filial ou local; depois os usuarios podem ser atribuidos a filial onde trabalham.</translation>
    </message>
    <message>
        <source>Add staff accounts and assign them to the correct branch so their work is separated properly.</source>
        <translation>Adicione contas da equipe e atribua a filial correta para separar bem o trabalho.</translation>
    </message>
    <message>
        <source>Departments organize users by role or responsibility, such as sales, stores, or finance.</source>
        <translation>Departamentos organizam usuarios por funcao ou responsabilidade, como vendas, estoque ou financas.</translation>
    </message>
    <message>
        <source>Choose what users or departments can access, including inventory, sales, finance, reports, and administration.</source>
        <translation>Escolha o que usuarios ou departamentos podem acessar, incluindo inventario, vendas, financas, relatorios e administracao.</translation>
    </message>
    <message>
        <source>Start in Business Management so you can confirm the branches and departments users will belong to.</source>
        <translation>Comece na gestao do negocio para confirmar as filiais e departamentos dos usuarios.</translation>
    </message>
    <message>
        <source>Open Users</source>
        <translation>Abrir usuarios</translation>
    </message>
    <message>
        <source>Create a User</source>
        <translation>Criar um usuario</translation>
    </message>
    <message>
        <source>Tap the add user button, enter the staff details, then choose the branch and department before saving.</source>
        <translation>Toque no botao de adicionar usuario, informe os dados e escolha a filial e o departamento antes de salvar.</translation>
    </message>
    <message>
        <source>Check Departments</source>
        <translation>Verificar departamentos</translation>
    </message>
    <message>
        <source>Create or Review Departments</source>
        <translation>Criar ou revisar departamentos</translation>
    </message>
    <message>
        <source>Departments should exist before assigning users to them. Add departments for teams like sales, stores, or finance.</source>
        <translation>Os departamentos devem existir antes de atribuir usuarios. Adicione departamentos para vendas, estoque ou financas.</translation>
    </message>
    <message>
        <source>Assign User Permissions</source>
        <translation>Atribuir permissoes do usuario</translation>
    </message>
    <message>
        <source>After the user is created, open permissions to decide what that user or their department can access.</source>
        <translation>Depois de criar o usuario, abra as permissoes para decidir o que ele ou seu departamento pode acessar.</translation>
    </message>
</context>
</TS>
